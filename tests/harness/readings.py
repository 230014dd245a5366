"""What /proc says of a running program: its status, its wake-ups, the
files it has mapped."""
import os


def proc_status(pid, field):
    """A field of /proc/PID/status, as its text, or None."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return line.split()[1]
    return None


def status_kb(pid, field):
    """A memory figure of /proc/PID/status (VmRSS, VmHWM), in kB."""
    return int(proc_status(pid, field) or 0)


def wakeups(pid):
    """The context switches, voluntary and involuntary, of all the process's threads so far: each
    time one of them was put on a processor again."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.split(":")[0].endswith("ctxt_switches"):
                    total += int(line.split()[1])
    return total


def mapped_files(pid):
    """The paths of the files the process has mapped: its program and libraries."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as f:
        return {line.split()[-1] for line in f if "/" in line}


def opengl_loaded(pid):
    """Whether the process has OpenGL's libraries (EGL, GL, Mesa's drivers) loaded."""
    names = {os.path.basename(path) for path in mapped_files(pid)}
    return any(n.startswith(("libEGL", "libGL", "libgallium", "swrast_dri")) for n in names)
