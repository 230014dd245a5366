"""The release's signatures, as scripts/sign.sh makes them where the builder has keys: with a
throwaway OpenPGP key and a throwaway self-signed certificate made here (never kept), gpg --verify
and osslsigncode verify pass, a changed byte fails them, and the same key signs the same file to
the same bytes; without keys nothing is signed and the script says so.

usage: python3 tests/packages/signing_test.py
"""
import os
import struct
import subprocess
import tempfile
import unittest

SIGN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "sign.sh")
NO_KEYS = ("CVVD_GPG_KEY", "CVVD_AUTHENTICODE_CERT", "CVVD_AUTHENTICODE_KEY",
           "CVVD_AUTHENTICODE_PASS_FILE", "CVVD_TIMESTAMP_URL")


def small_program():
    """The least 64-bit Windows program: its headers and one section holding `ret`."""
    dos = b"MZ" + bytes(58) + struct.pack("<I", 0x40)
    coff = struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, 0xF0, 0x22)
    optional = struct.pack("<HBBIIIII", 0x20B, 14, 0, 0x200, 0, 0, 0x1000, 0x1000)
    optional += struct.pack("<QIIHHHHHHIIIIHHQQQQII", 0x140000000, 0x1000, 0x200, 6, 0, 0, 0, 6,
                            0, 0, 0x2000, 0x200, 0, 2, 0x8160, 0x100000, 0x1000, 0x100000, 0x1000,
                            0, 16) + bytes(16 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x200, 0x1000, 0x200, 0x200, 0, 0, 0, 0,
                          0x60000020)
    headers = dos + b"PE\0\0" + coff + optional + section
    return headers + bytes(0x200 - len(headers)) + b"\xc3" + bytes(0x1FF)


class SigningTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="cvvd-signing-")
        self.env = {k: v for k, v in os.environ.items() if k not in NO_KEYS}
        self.env.update(GNUPGHOME=self.path("gnupg"), SOURCE_DATE_EPOCH="1798959600")
        os.mkdir(self.env["GNUPGHOME"], 0o700)

    def tearDown(self):
        subprocess.run(["gpgconf", "--kill", "all"], env=self.env, check=False)
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def sign(self, *args, **keys):
        return subprocess.run(["bash", SIGN, *args], env=dict(self.env, **keys), check=True,
                              capture_output=True, text=True).stdout

    def passes(self, command):
        return subprocess.run(command, env=self.env, capture_output=True).returncode == 0

    def changed(self, path, at):
        with open(path, "r+b") as f:
            f.seek(at)
            byte = f.read(1)
            f.seek(at)
            f.write(bytes([byte[0] ^ 1]))

    def test_sums_signed_with_the_key_given(self):
        sums = self.write("SHA256SUMS", b"0" * 64 + b"  cvvd_1.2.0-1_amd64.deb\n")
        self.assertIn("unsigned: SHA256SUMS", self.sign("sums", sums))
        self.assertFalse(os.path.exists(sums + ".asc"))

        subprocess.run(["gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                        "Throwaway <throwaway@cvvd.invalid>", "default", "default", "never"],
                       env=self.env, check=True, capture_output=True)
        self.sign("sums", sums, CVVD_GPG_KEY="throwaway@cvvd.invalid")
        with open(sums + ".asc", encoding="ascii") as f:
            self.assertTrue(f.read().startswith("-----BEGIN PGP SIGNATURE-----"))
        self.assertTrue(self.passes(["gpg", "--verify", sums + ".asc", sums]))
        self.changed(sums, 3)
        self.assertFalse(self.passes(["gpg", "--verify", sums + ".asc", sums]))

    def test_windows_files_signed_with_the_certificate_given(self):
        program = self.write("cvvd.exe", small_program())
        self.assertIn("unsigned: cvvd.exe", self.sign("authenticode", program))
        self.assertFalse(self.passes(["osslsigncode", "verify", "-in", program]))

        cert, key = self.path("cert.pem"), self.path("key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Throwaway cvvd signer", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        keys = {"CVVD_AUTHENTICODE_CERT": cert, "CVVD_AUTHENTICODE_KEY": key}
        self.sign("authenticode", program, **keys)
        verify = ["osslsigncode", "verify", "-CAfile", cert, "-in", program]
        self.assertTrue(self.passes(verify))
        with open(program, "rb") as f:
            signed = f.read()

        # The same file and key sign to the same bytes: the signature's time is the commit's.
        again = self.write("again.exe", small_program())
        self.sign("authenticode", again, **keys)
        with open(again, "rb") as f:
            self.assertEqual(f.read(), signed)

        self.changed(program, 0x200)  # the program's code
        self.assertFalse(self.passes(verify))


if __name__ == "__main__":
    unittest.main()
