"""The release notes, made at build time from CHANGELOG.md ("Keep a Changelog" form), their one
source: the Debian package's changelog and the <releases> of the AppStream metadata.

usage: python3 cmake/release_notes.py debian CHANGELOG.md OUTPUT PACKAGE MAINTAINER VERSION TIME
       python3 cmake/release_notes.py appstream CHANGELOG.md TEMPLATE OUTPUT VERSION TIME

VERSION is the build's (cmake/Version.cmake), TIME its commit's (seconds since 1970). The released
entries ("## [1.0.0] - 2026-12-18") are made into notes, newest first. A VERSION that is not the
newest release is a snapshot after it: its notes come first, with the Unreleased entry's items and
the commit's time. The Debian versions carry the packaging's revision, -1. In appstream mode the
template's line "<releases/>" becomes the releases. Every date comes from the file or TIME, so two
builds of one commit give the same bytes.
"""
import datetime
import html
import re
import sys
import textwrap

ENTRY = re.compile(r"^## \[(?P<version>[^\]]+)\](?: - (?P<date>\d{4}-\d{2}-\d{2}))?\s*$")
SECTION = re.compile(r"^### (?P<name>\S.*?)\s*$")
LINK = re.compile(r"\[([^\]]+)\]\([^)]*\)")
CODE = re.compile(r"`([^`]+)`")


class Release:
    def __init__(self, version, date, time="00:00:00", snapshot=False):
        self.version, self.date, self.time, self.snapshot = version, date, time, snapshot
        self.sections = []  # (name, [item, ...])


def releases(path, unreleased=None):
    """The released entries of the changelog, newest first, each with its sections' items; the
    Unreleased entry's items go into unreleased, where given."""
    found, current, item = [], None, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = f"{path}:{number}"
            if line.startswith("## "):
                entry = ENTRY.match(line)
                if not entry:
                    raise ValueError(f"{where}: an entry's heading is '## [VERSION] - YYYY-MM-DD'")
                item = None
                if entry["version"] == "Unreleased":
                    current = unreleased
                    continue
                if not re.fullmatch(r"\d+\.\d+\.\d+", entry["version"]) or not entry["date"]:
                    raise ValueError(f"{where}: a release needs a version and a date")
                datetime.date.fromisoformat(entry["date"])
                current = Release(entry["version"], entry["date"])
                found.append(current)
            elif current is None:
                continue
            elif SECTION.match(line):
                current.sections.append((SECTION.match(line)["name"], []))
                item = None
            elif line.startswith("- "):
                if not current.sections:
                    raise ValueError(f"{where}: an item before its section (### Added, ...)")
                item = [line[2:].strip()]
                current.sections[-1][1].append(item)
            elif line.startswith("  ") and item is not None:
                item.append(line.strip())
            elif line.strip():
                raise ValueError(f"{where}: neither a section, an item nor an item's next line")
            else:
                item = None
    for release in found:
        if not any(items for _, items in release.sections):
            raise ValueError(f"{path}: {release.version} has no items")
    for release in found + ([unreleased] if unreleased else []):
        release.sections = [(name, [" ".join(words) for words in items])
                            for name, items in release.sections if items]
    return found


def notes(path, version, time):
    """The releases, newest first, with the snapshot that VERSION names before them."""
    when = datetime.datetime.fromtimestamp(int(time), datetime.timezone.utc)
    snapshot = Release(version, when.date().isoformat(), when.strftime("%H:%M:%S"), True)
    found = releases(path, snapshot)
    if not found:
        raise ValueError(f"{path}: no released entry")
    if version == found[0].version:
        return found
    if not version.startswith(found[0].version + "+"):
        raise ValueError(f"{version} is neither {found[0].version} nor a snapshot after it")
    if not snapshot.sections:
        snapshot.sections = [("Changed", [f"Nothing that users see since {found[0].version}."])]
    return [snapshot] + found


def plain(text):
    return CODE.sub(r"\1", LINK.sub(r"\1", text))


def debian(entries, package, maintainer):
    out = []
    for release in entries:
        out += [f"{package} ({release.version}-1) unstable; urgency=medium", ""]
        for name, items in release.sections:
            out.append(f"  * {name}:")
            for text in items:
                out += textwrap.wrap(plain(text), 78, initial_indent="    - ",
                                     subsequent_indent="      ", break_on_hyphens=False)
        day = datetime.date.fromisoformat(release.date)
        # RFC 2822's names, whatever the locale.
        weekday = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")[day.weekday()]
        month = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                 "Dec")[day.month - 1]
        out += ["", f" -- {maintainer}  {weekday}, {day.day:02} {month} {day.year} {release.time} "
                "+0000", ""]
    return "\n".join(out)


def markup(text):
    """An item as AppStream's description markup: escaped, with its code marked."""
    return CODE.sub(r"<code>\1</code>", html.escape(LINK.sub(r"\1", text), quote=False))


def appstream(entries, template):
    out = ["  <releases>"]
    for release in entries:
        kind = ' type="development"' if release.snapshot else ""
        out += [f'    <release version="{release.version}" date="{release.date}"{kind}>',
                "      <description>"]
        for name, items in release.sections:
            out += [f"        <p>{html.escape(name)}:</p>", "        <ul>"]
            out += [f"          <li>{markup(text)}</li>" for text in items]
            out.append("        </ul>")
        out += ["      </description>", "    </release>"]
    out.append("  </releases>")
    lines = template.split("\n")
    marks = [n for n, line in enumerate(lines) if line.strip() == "<releases/>"]
    if len(marks) != 1:
        raise ValueError("the template needs one line '<releases/>'")
    return "\n".join(lines[:marks[0]] + out + lines[marks[0] + 1:])


def main(argv):
    if len(argv) != {"debian": 8, "appstream": 7}.get(argv[1] if len(argv) > 1 else "", 0):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    mode, changelog = argv[1], argv[2]
    try:
        found = notes(changelog, argv[-2], argv[-1])
        if mode == "debian":
            output, text = argv[3], debian(found, argv[4], argv[5])
        else:
            with open(argv[3], encoding="utf-8") as f:
                output, text = argv[4], appstream(found, f.read())
    except ValueError as e:
        print(f"release_notes.py: {e}", file=sys.stderr)
        return 1
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
