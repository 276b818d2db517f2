"""The cases of the network test bed, each run on the NFS and the SMB volume."""

import os
import time

from bed import SERVER, together


class Server:
    def __init__(self, bed, name):
        self.name = name
        self.mount = "/mnt/" + name          # in each guest
        self.host = os.path.join(bed.work, name)  # on the server
        self.conf = "/etc/zep/%s.toml" % name


def config_text(volume_path, connection):
    return ("[[volume]]\nname = \"SYS\"\npath = \"%s\"\n\n[drives]\nF = 'SYS:\\'\n\n"
            "[workstation]\nconnection = %d\n" % (volume_path, connection))


def prepare(bed, server):
    os.makedirs(os.path.join(server.host, "sys", "LOGIN", "AUTOLOG"), exist_ok=True)
    for g in bed.guests:
        g.put(server.conf, config_text(server.mount + "/sys", g.n))


def env(server):
    return "ZEPNET=%s " % server.conf


def case_mounted(bed, server):
    bad = [g.n for g in bed.guests if g.run("grep -q ' %s ' /proc/mounts" % server.mount)[0] != 0]
    return not bad, "mounted on every workstation" if not bad else "not mounted on %s" % bad


def wait_file(guest, path, seconds=30):
    return guest.run("i=0; while [ ! -e %s ] && [ $i -lt %d ]; do sleep 0.1; i=$((i+1)); done; "
                     "[ -e %s ]" % (path, seconds * 10, path), seconds + 10)[0] == 0


def start_holder(guest, server, name, initial, units):
    ready = "/tmp/held-%s" % name
    rc, out = guest.run("rm -f %s; %szepbed hold %s %d %d %s >/tmp/hold-%s.log 2>&1 & "
                        "echo $! > /tmp/hold-%s.pid" % (ready, env(server), name, initial, units,
                                                         ready, name, name))
    return rc == 0 and wait_file(guest, ready)


def stop_holder(guest, name):
    guest.run("kill $(cat /tmp/hold-%s.pid) 2>/dev/null; rm -f /tmp/hold-%s.pid" % (name, name))


def background(guest, server, tag, command):
    guest.run("rm -f /tmp/%s.rc; (%s%s >/tmp/%s.out 2>&1; echo $? >/tmp/%s.rc) & echo $! >/tmp/%s.pid"
              % (tag, env(server), command, tag, tag, tag))


def finish(guest, tag, seconds):
    """Waits for a background command: (exit code, output); on time-out the
    waiting channel of its process, then it is ended."""
    if not wait_file(guest, "/tmp/%s.rc" % tag, seconds):
        _, where = guest.run("for p in $(pgrep zepbed); do echo $p $(cat /proc/$p/wchan); done; "
                             "cat /tmp/%s.out; pkill zepbed" % tag)
        return 124, "timed out after %d s; waiting in: %s" % (seconds, where.replace("\n", "; "))
    rc, out = guest.run("cat /tmp/%s.rc; cat /tmp/%s.out" % (tag, tag))
    lines = out.split("\n", 1)
    return int(lines[0] or 1), lines[1] if len(lines) > 1 else ""


def case_counter(bed, server):
    rounds = int(os.environ.get("ZEP_BED_ROUNDS", "1000"))
    counter = os.path.join(server.host, "sys", "COUNTER.TXT")
    with open(counter, "w") as f:
        f.write("0\n")
    for g in bed.guests:
        background(g, server, "count", "zepbed count COUNTER %s/sys/COUNTER.TXT %d" % (server.mount, rounds))
    results = [finish(g, "count", 600) for g in bed.guests]
    bad = [(g.n, rc, out) for g, (rc, out) in zip(bed.guests, results) if rc != 0]
    value = int(open(counter).read().strip() or 0)
    want = rounds * len(bed.guests)
    detail = "%d x %d rounds, counter %d, %d lost" % (len(bed.guests), rounds, value, want - value)
    if bad:
        return False, detail + "; driver failed: %s" % bad
    return value == want, detail


def case_examine(bed, server):
    g1, g2 = bed.guests[0], bed.guests[1]
    try:
        if not start_holder(g1, server, "EXAMINE", 5, 2) or not start_holder(g2, server, "HOLD1", 5, 0):
            return False, "holders did not start"
        stop_holder(g2, "HOLD1")
        if not start_holder(g2, server, "EXAMINE", 5, 1):
            return False, "second holder did not start"
        seen = {}
        for g in bed.guests:
            rc, out = g.run(env(server) + "zepbed examine EXAMINE 5")
            seen[g.n] = out.strip() if rc == 0 else "rc %d %s" % (rc, out.strip())
        want = "value 2 opens 3"
        ok = all(v == want for v in seen.values())
        return ok, "want '%s' from every workstation; seen %s" % (want, seen)
    finally:
        stop_holder(g1, "EXAMINE")
        stop_holder(g2, "EXAMINE")


LOGGED_RECORDS = 8


def logged_image():
    return b"".join(bytes([0x41 + i]) * 16 for i in range(LOGGED_RECORDS))


def case_logouts(bed, server):
    rounds = 25
    logged = os.path.join(server.host, "sys", "LOGIN", "AUTOLOG", "LOGGED")
    cmd = env(server) + "zeplgout LOGOUT"
    faults = []
    noise = set()
    for r in range(rounds):
        with open(logged, "wb") as f:
            f.write(logged_image())
        # Every workstation reads the file first, as a running network's would.
        for g in bed.guests:
            g.run("cat %s/sys/LOGIN/AUTOLOG/LOGGED >/dev/null" % server.mount)
        results = together(bed.guests, [cmd] * len(bed.guests), timeout=60)
        for g, (rc, out) in zip(bed.guests, results):
            if rc != 0:
                faults.append("round %d ws %d exit %d" % (r, g.n, rc))
            if out.strip():
                noise.add(out.strip())
        data = open(logged, "rb").read()
        want = bytearray(logged_image())
        for g in bed.guests:
            want[(g.n - 1) * 16:g.n * 16] = bytes(16)
        if data != bytes(want):
            wrong = [i + 1 for i in range(LOGGED_RECORDS) if data[i * 16:(i + 1) * 16] != want[i * 16:(i + 1) * 16]]
            faults.append("round %d: record(s) %s wrong" % (r, wrong))
    detail = "%d rounds x %d workstations" % (rounds, len(bed.guests))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:4]))
    if noise:
        detail += "; printed: %s" % " | ".join(sorted(noise))[:200]
    return not faults and not noise, detail


CASES = [
    ("volume mounted", case_mounted),
    ("semaphore counter", case_counter),
    ("examine from every workstation", case_examine),
    ("concurrent logouts", case_logouts),
]


def run_all(bed):
    if not bed.boot():
        yield "boot", False, "a workstation did not come up within the boot time (see guest*.log)"
        return
    yield "boot", True, "%d workstations up" % len(bed.guests)
    for name in ("nfs", "smb"):
        server = Server(bed, name)
        prepare(bed, server)
        only = os.environ.get("ZEP_BED_CASES", "")
        for title, case in CASES:
            if only and not any(word in title for word in only.split(",")):
                continue
            start = time.monotonic()
            try:
                ok, detail = case(bed, server)
            except Exception as e:  # a case that breaks is a failed case
                ok, detail = False, "%s: %s" % (type(e).__name__, e)
            yield "%s %s" % (name, title), ok, "%s (%.1f s)" % (detail, time.monotonic() - start)
