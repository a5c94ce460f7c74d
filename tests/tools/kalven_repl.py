#!/usr/bin/env python3
"""The kalven session on a pseudo-terminal: Ctrl-C, Tab completion, :help
for a function, the caret under a failure, the history file across sessions,
and no prompt in redirected output; the caret under the one formula of a
command line."""
import os
import pty
import re
import select
import stat
import subprocess
import sys
import tempfile
import time

kalven = sys.argv[1]
state = tempfile.mkdtemp()
env = dict(
    os.environ,
    KALVEN_PROFILE="",
    XDG_STATE_HOME=state,
    TERM="xterm",
    LC_ALL="C.UTF-8")
history = os.path.join(state, "kalven", "history")


def fail(message, seen=b""):
    print("FAIL:", message)
    print(seen.decode("utf-8", "replace"))
    sys.exit(1)


class Session:
    def __init__(self, session_env=None, args=()):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(kalven, [kalven] + list(args), session_env or env)
        self.seen = b""
        self.banner = self.expect(b"kalven> ")

    def expect(self, wanted, seconds=10):
        """Reads until the text (without escape sequences) shows `wanted`;
        returns what came before it."""
        end = time.time() + seconds
        while True:
            plain = re.sub(
                rb"\x1b\[[?0-9;]*[a-zA-Z]",
                b"",
                self.seen).replace(
                b"\r",
                b"")
            at = plain.find(wanted)
            if at >= 0:
                self.seen = b""
                return plain[:at]
            if time.time() > end:
                fail("no %r" % wanted, plain)
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    fail("the session ended", self.seen)

    def line(self, keys):
        """Types keys, ending the line; what it printed before the next
        prompt."""
        os.write(self.fd, keys + b"\r")
        return self.expect(b"kalven> ")

    def end(self):
        os.write(self.fd, b"\x04")
        _, status = os.waitpid(self.pid, 0)
        if status != 0:
            fail("exit status %d after Ctrl-D" % status)


s = Session()
if b"2.5\n" not in s.line(b"+10/4"):
    fail("no result")
# Ctrl-C abandons the line typed so far; the session goes on.
os.write(s.fd, b"1+2")
time.sleep(0.2)
os.write(s.fd, b"\x03")
s.expect(b"kalven> ")
if b"\n42\n" not in s.line(b"+6*7"):
    fail("Ctrl-C: the next line was not evaluated alone")
# Tab completes a function name with its parenthesis.
os.write(s.fd, b"@pm\t")
s.expect(b"PMT(")
if b"88.848788678\n" not in s.line(b"1000,0.01,12)"):
    fail("completion gave no @PMT(")
# :help @NAME names the function; an unknown command points to :help.
out = s.line(b":help @pmt")
if not re.search(rb"\n@PMT\(.*\)\n", out):
    fail(":help @PMT", out)
if b"kalven: unknown command :foo; :help lists the commands" not in s.line(
        b":foo"):
    fail("unknown command")
if b"[INTL] sDecimal" not in s.line(b":settings"):
    fail(":settings")
# The caret stands under the failing column of the line as typed.
out = s.line(b"  +1+*2")
if b"\n" + b" " * len("kalven>   +1+") + \
        b"^\nkalven: column 4: operand expected\n" not in out:
    fail("caret", out)
s.end()

# The history file: only this user's, without the abandoned line.
mode = stat.S_IMODE(os.stat(history).st_mode)
if mode != 0o600:
    fail("history file mode %o" % mode)
lines = open(history, encoding="utf-8").read().split("\n")
if "+6*7" not in lines or "@PMT(1000,0.01,12)" not in lines or any(
        "1+2" in line for line in lines):
    fail("history file holds %r" % lines)
# A new session recalls it: Up brings back the last line.
s = Session()
if b"kalven: column 4: operand expected" not in s.line(b"\x1b[A"):
    fail("history not recalled")
s.end()

# A spreadsheet habit gets the engine's hint under the message.
s = Session()
out = s.line(b"=1+1")
if b"kalven: column 1: not a formula\nkalven: hint: formulas begin with + " \
        b"or @: +1+1\n" not in out:
    fail("hint", out)
# The function mode: :help says how the faithful mode's NA functions are
# computed, :functions complete computes them.
out = s.line(b":help @DATE")
if b"computed with --functions=complete (:functions complete): the day " \
        b"number" not in out:
    fail(":help @DATE in the faithful mode", out)
if b"\nNA\n" not in s.line(b'@LEFT("ABC",2)'):
    fail("@LEFT in the faithful mode")
out = s.line(b":functions")
if b"function mode faithful: 52 functions yield NA" not in out or \
        b" @LEFT " not in out:
    fail(":functions", out)
if b"function mode complete: every @function is computed" not in s.line(
        b":functions complete"):
    fail(":functions complete")
if b"\nAB\n" not in s.line(b'@LEFT("ABC",2)'):
    fail("@LEFT in the complete mode")
out = s.line(b":help @date")
if b"\n  The day number of a calendar date" not in out:
    fail(":help @DATE in the complete mode", out)
if b"not a function mode (complete or faithful)" not in s.line(
        b":functions all"):
    fail(":functions all")
s.end()
# --functions=complete starts the session in that mode.
s = Session(args=["--functions=complete"])
if b"\nAB\n" not in s.line(b'@LEFT("ABC",2)'):
    fail("--functions=complete in the session")
s.end()

# A history that cannot be used is reported once and the session goes on
# without it: a folder, a symbolic link (never followed, its target left
# as it was), a path through a file.
for kind in ("folder", "link", "file"):
    where = tempfile.mkdtemp()
    path = os.path.join(where, "kalven", "history")
    if kind == "file":
        open(os.path.join(where, "kalven"), "w").close()
    else:
        os.mkdir(os.path.join(where, "kalven"))
    if kind == "folder":
        os.mkdir(path)
    target = os.path.join(where, "target")
    if kind == "link":
        with open(target, "w") as f:
            f.write("kept\n")
        os.symlink(target, path)
    s = Session(dict(env, XDG_STATE_HOME=where))
    if s.banner.count(b"no history across sessions") != 1:
        fail("%s history: warned %r" % (kind, s.banner))
    if kind == "link" and b"a symbolic link (not followed)" not in s.banner:
        fail("symbolic link history", s.banner)
    if b"2\n" not in s.line(b"1+1"):
        fail("%s history: no result" % kind)
    s.end()
    if kind == "link" and open(target).read() != "kept\n":
        fail("the link's target was written")
# A long history keeps its last 1000 lines.
where = tempfile.mkdtemp()
os.mkdir(os.path.join(where, "kalven"))
path = os.path.join(where, "kalven", "history")
with open(path, "w") as f:
    f.write("".join("+%d\n" % i for i in range(1500)))
s = Session(dict(env, XDG_STATE_HOME=where))
s.line(b"+7*6")
s.end()
kept = open(path).read().split("\n")
if kept[-2:] != ["+7*6", ""] or len(kept) != 1001 or kept[0] != "+501":
    fail("history of 1500 lines kept %d, from %r" % (len(kept), kept[0]))

# One formula on the command line, on a terminal: the caret under its column.
pid, fd = pty.fork()
if pid == 0:
    os.execve(kalven, [kalven, "+1+*2"], env)
seen = b""
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    seen += data
os.waitpid(pid, 0)
expected = b"kalven: column 4: operand expected\n  +1+*2\n     ^\n\n"
if seen.replace(b"\r", b"") != expected:
    fail("one formula's caret", seen)

# Standard output redirected: no session, no prompt in the output.
master, slave = os.openpty()
with tempfile.TemporaryFile() as out:
    p = subprocess.Popen(
        [kalven],
        stdin=slave,
        stdout=out,
        stderr=subprocess.DEVNULL,
        env=env)
    os.write(master, b"1+1\n\x04")
    p.wait(10)
    out.seek(0)
    written = out.read()
    if written != b"2\n":
        fail("redirected output holds %r" % written)
print("kalven session behaves")
