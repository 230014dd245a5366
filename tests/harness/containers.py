"""The program in a container's IPC namespace, apart from its X server's,
where a segment of the server's own bears the number the program's first
shared memory will get: as a container that shares the host's X socket
finds it."""
import ctypes
import os
import shutil
import subprocess
import time

from harness.programs import Program

IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0
_libc = ctypes.CDLL(None, use_errno=True)
_libc.shmat.restype = ctypes.c_void_p


def can_contain():
    """Whether this process may give a program an IPC namespace of its own."""
    return shutil.which("unshare") is not None and subprocess.run(
        ["unshare", "--ipc", "true"], stderr=subprocess.DEVNULL).returncode == 0


class ForeignSegment:
    """A System V shared memory segment of this namespace, filled with one byte throughout."""

    def __init__(self, size, byte):
        self.id = _libc.shmget(IPC_PRIVATE, ctypes.c_size_t(size), IPC_CREAT | 0o666)
        if self.id < 0:
            raise OSError(ctypes.get_errno(), "shmget")
        address = _libc.shmat(self.id, None, 0)
        ctypes.memset(address, byte, size)
        _libc.shmdt(ctypes.c_void_p(address))

    def remove(self):
        _libc.shmctl(self.id, IPC_RMID, None)


class ContainedProgram(Program):
    """The program on an Xvfb server, in an IPC namespace of its own whose first segment gets
    the number segment_id."""

    def __init__(self, xvfb, binary, segment_id, env=None):
        self.x = xvfb
        self.started = time.monotonic()
        emulator = os.environ.get("CVVD_EMULATOR", "").split()
        self.proc = subprocess.Popen(
            ["env", "--default-signal=INT", "unshare", "--ipc", "sh", "-c",
             'echo "$0" > /proc/sys/kernel/shm_next_id && exec "$@"', str(segment_id),
             *emulator, binary],
            env=dict(xvfb.env(), **(env or {})), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = self._find_window()


def shared_memory_of(pid):
    """The shared memory the process has mapped for its picture: "file" for the file it made
    (memfd_create), "segment" for a System V segment, as a set."""
    kinds = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            if "/memfd:cvvd-picture" in line:
                kinds.add("file")
            elif "/SYSV" in line:
                kinds.add("segment")
    return kinds
