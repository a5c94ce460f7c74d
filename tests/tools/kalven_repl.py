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
    def __init__(self):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(kalven, [kalven], env)
        self.seen = b""
        self.expect(b"kalven> ")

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
