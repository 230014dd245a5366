#!/usr/bin/env bash
# usage: bash scripts/sign.sh sums FILE               FILE.asc, FILE's detached signature
#        bash scripts/sign.sh authenticode FILE...    each Windows file signed in place
# Signatures where the builder has keys, named by the environment; never a
# key of the project's own, and without them nothing is signed and this says so:
#   CVVD_GPG_KEY                 the OpenPGP key (fingerprint, id or address) in gpg's
#                                keyring (GNUPGHOME) that signs SHA256SUMS
#   CVVD_AUTHENTICODE_CERT       the code-signing certificate, and the chain up to its
#                                authority, as PEM
#   CVVD_AUTHENTICODE_KEY        its private key, as PEM
#   CVVD_AUTHENTICODE_PASS_FILE  the file holding that key's passphrase, if it has one
#   CVVD_TIMESTAMP_URL           an RFC 3161 time-stamping service (optional); without
#                                one the signature's time is the commit's, so the same
#                                commit and key give the same bytes
set -euo pipefail

case ${1:-} in
  sums)
    if [ -z "${CVVD_GPG_KEY:-}" ]; then
      echo "unsigned: $(basename "$2") (no CVVD_GPG_KEY)"
      exit 0
    fi
    rm -f "$2.asc"
    gpg --batch --yes --local-user "$CVVD_GPG_KEY" --armor --detach-sign --output "$2.asc" "$2"
    echo "signed: $(basename "$2").asc, by $CVVD_GPG_KEY"
    ;;
  authenticode)
    shift
    if [ -z "${CVVD_AUTHENTICODE_CERT:-}" ] || [ -z "${CVVD_AUTHENTICODE_KEY:-}" ]; then
      echo "unsigned: ${*##*/} (no CVVD_AUTHENTICODE_CERT and CVVD_AUTHENTICODE_KEY)"
      exit 0
    fi
    options=(-certs "$CVVD_AUTHENTICODE_CERT" -key "$CVVD_AUTHENTICODE_KEY" -h sha256
      -n "CVVD Mechanism")
    [ -z "${CVVD_AUTHENTICODE_PASS_FILE:-}" ] || options+=(-readpass "$CVVD_AUTHENTICODE_PASS_FILE")
    if [ -n "${CVVD_TIMESTAMP_URL:-}" ]; then
      options+=(-ts "$CVVD_TIMESTAMP_URL")
    elif [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
      options+=(-time "$SOURCE_DATE_EPOCH")
    fi
    for file; do
      rm -f "$file.signed"
      osslsigncode sign "${options[@]}" -in "$file" -out "$file.signed" >/dev/null
      mv "$file.signed" "$file"
    done
    echo "signed: ${*##*/}"
    ;;
  *) sed -n '2,3s/^# //p' "$0" >&2; exit 2 ;;
esac
