"""The cases of the network test bed, each run on the NFS and the SMB volume."""

import os
import re
import subprocess
import time

from bed import SERVER, together


class Server:
    def __init__(self, bed, name):
        self.name = name
        self.mount = "/mnt/" + name          # in each guest
        self.host = os.path.join(bed.work, name)  # on the server
        self.conf = "/etc/zep/%s.toml" % name


def config_text(volume_path, connection):
    return ("[[volume]]\nname = \"SYS\"\npath = \"%s\"\n\n[drives]\nF = 'SYS:\\'\n"
            "A = \"/tmp/floppy\"\n\n"
            "[workstation]\nconnection = %d\n" % (volume_path, connection))


SHARED_TEXT = "a shared file no semaphore guards\n"


def prepare(bed, server):
    # Made through a workstation, so that the NFS server sees them at once.
    bed.guests[0].run("mkdir -p %s/sys/LOGIN/AUTOLOG" % server.mount)
    bed.guests[0].put("%s/sys/SHARED.TXT" % server.mount, SHARED_TEXT)
    for g in bed.guests:
        prepare_guest(g, [server])


def env(server):
    return "export ZEPNET=%s; " % server.conf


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
    guest.run("rm -f /tmp/%s.rc; (%s%s >/tmp/%s.out 2>&1; echo $? >/tmp/%s.rc) &"
              % (tag, env(server), command, tag, tag))


def finish(guest, tag, seconds):
    """Waits for a background command: (exit code, output); on time-out the
    waiting channel of its process, then it is ended."""
    if not wait_file(guest, "/tmp/%s.rc" % tag, seconds):
        _, where = guest.run("for p in $(pidof zepbed); do echo $p $(cat /proc/$p/wchan); done; "
                             "cat /tmp/%s.out; killall zepbed" % tag)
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


READ_BOUND = 10


def case_reads_after_counter(bed, server):
    """After the counter's rounds every workstation reads the counter file
    and another shared file through its own mount, all at once: each read
    whole and within READ_BOUND s. Where one is not, what the workstations'
    SMB clients and the server hold is kept in the bed's folder."""
    counter = open(os.path.join(server.host, "sys", "COUNTER.TXT")).read()
    want = {"COUNTER.TXT": counter, "SHARED.TXT": SHARED_TEXT}
    start = time.monotonic()
    for g in bed.guests:
        g.run("rm -f /tmp/read.*; (for f in %s; do cat %s/sys/$f >/tmp/read.$f 2>&1; "
              "echo $? >/tmp/read.$f.rc; done) &" % (" ".join(want), server.mount))
    seconds = {}
    while time.monotonic() - start < READ_BOUND and len(seconds) < len(want) * len(bed.guests):
        for g in bed.guests:
            for name in want:
                if (g.n, name) not in seconds and g.run("[ -e /tmp/read.%s.rc ]" % name)[0] == 0:
                    seconds[(g.n, name)] = time.monotonic() - start
        time.sleep(0.2)
    faults = []
    for g in bed.guests:
        for name, text in want.items():
            if (g.n, name) not in seconds:
                faults.append("ws%d %s not read within %d s" % (g.n, name, READ_BOUND))
                continue
            rc, out = g.run("cat /tmp/read.%s.rc; cat /tmp/read.%s" % (name, name))
            got = out.split("\n", 1)
            if got[0].strip() != "0" or (got[1] if len(got) > 1 else "") + "\n" != text:
                faults.append("ws%d %s read as %r" % (g.n, name, out[:60]))
    slowest = max(seconds.values()) if seconds else 0.0
    detail = "%d workstations x %d files, slowest %.1f s (bound %d s), counter %s" % (
        len(bed.guests), len(want), slowest, READ_BOUND, counter.strip())
    if os.environ.get("ZEP_BED_KEEP"):
        keep_client_state(bed, server, "reads-%s.txt" % server.name)
    if faults:
        detail += "; " + "; ".join(faults[:6])
        detail += "; kept in %s" % keep_client_state(bed, server, "reads-%s.txt" % server.name)
        for g in bed.guests:
            g.run("killall -9 cat")
    return not faults, detail


def keep_client_state(bed, server, name):
    """What the workstations' clients and the SMB server hold, into a file
    of the bed's folder: its path."""
    path = os.path.join(bed.work, name)
    with open(path, "w") as out:
        for g in bed.guests:
            _, text = g.run("cat /proc/fs/cifs/DebugData /proc/fs/cifs/Stats /proc/locks 2>&1; "
                            "for p in $(pidof zepbed); do echo zepbed $p; ls -l /proc/$p/fd; done; "
                            "tail -n 40 /tmp/recount.out; "
                            "for p in $(pidof cat); do echo pid $p; cat /proc/$p/stack; done")
            out.write("== ws%d\n%s\n" % (g.n, text))
        if server.name == "smb":
            status = subprocess.run(["smbstatus", "-s", os.path.join(bed.work, "smb.conf"), "-L", "-B"],
                                    capture_output=True, text=True, timeout=30)
            out.write("== smbstatus -L -B\n%s%s\n" % (status.stdout, status.stderr))
    return path


RESTART_BOUND = 180


def case_server_restart(bed, server):
    """The SMB server stopped 4 s into a counter run and started again 5 s
    later: every workstation's driver finishes its rounds within the bound,
    the same semaphore handle working on once the server is back, and no
    update is lost unless a driver was told its unit was lost (the server
    forgot it while it was held)."""
    rounds = 1000
    counter = os.path.join(server.host, "sys", "COUNTER.TXT")
    with open(counter, "w") as f:
        f.write("0\n")
    for g in bed.guests:
        background(g, server, "recount", "zepbed recount RESTART %s/sys/COUNTER.TXT %d %d"
                   % (server.mount, rounds, RESTART_BOUND))
    time.sleep(4)
    bed.stop_smb_server()
    time.sleep(5)
    bed.smb_server()
    up = bed.wait_port(445, 30)
    if not all(wait_file(g, "/tmp/recount.rc", 60) for g in bed.guests):
        keep_client_state(bed, server, "restart-%s.txt" % server.name)
    results = [finish(g, "recount", RESTART_BOUND + 30) for g in bed.guests]
    value = int(open(counter).read().strip() or 0)
    counts = [dict(zip(out.split("\n")[-1].split()[0::2], map(int, out.split("\n")[-1].split()[1::2])))
              if re.fullmatch(r"rounds \d+ failed \d+ lost \d+", out.strip().split("\n")[-1]) else {}
              for _, out in results]
    done = sum(c.get("rounds", 0) for c in counts)
    lost = sum(c.get("lost", 0) for c in counts)
    failed = sum(c.get("failed", 0) for c in counts)
    detail = "server back %s; drivers %s; counter %d for %d rounds done" % (
        "at once" if up else "not within 30 s", "; ".join(
            "ws%d exit %d %s" % (g.n, rc, counts_line(out)) for g, (rc, out) in zip(bed.guests, results)),
        value, done)
    ok = all(rc == 0 for rc, _ in results) and done == rounds * len(bed.guests)
    # A unit the server forgot while it was held may have let other rounds
    # in beside it, which its holder is told; a write whose answer the
    # stopped server never sent may be kept though its round was tried again.
    return ok and (value >= done or lost > 0) and value <= done + failed, detail


def case_examine(bed, server):
    g1, g2 = bed.guests[0], bed.guests[1]
    try:
        if not start_holder(g1, server, "EXAMINE", 5, 2) or not start_holder(g2, server, "EXAMINE", 5, 1):
            return False, "holders did not start"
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
    faults, noise = logout_rounds(bed, server, rounds)
    detail = "%d rounds x %d workstations" % (rounds, len(bed.guests))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:4]))
    if noise:
        detail += "; printed: %s" % " | ".join(sorted(noise))[:200]
    return not faults and not noise, detail


def logout_rounds(bed, server, rounds):
    """Rounds of zeplgout on every workstation at once against a filled
    state file: the faults found and what the program printed."""
    logged = os.path.join(server.host, "sys", "LOGIN", "AUTOLOG", "LOGGED")
    cmd = env(server) + "zeplgout LOGOUT"
    faults = []
    noise = set()
    for r in range(rounds):
        # Written through a workstation: nfs-ganesha caches what it has seen
        # of a folder and a file, and a change made behind it on the
        # server's disk shows late.
        bed.guests[0].put("%s/sys/LOGIN/AUTOLOG/LOGGED" % server.mount, logged_image())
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
    return faults, noise


def letters(listing):
    """The attribute letters of a zepatrib listing line (columns 41-53)."""
    line = listing.strip().split("\n")[-1] if listing.strip() else ""
    return "".join(c for c in line[40:54] if c != " ")


def smbclient(bed, command):
    """One smbclient command on the share, as the server's root."""
    conf = os.path.join(bed.work, "smb.conf")
    return subprocess.run(["smbclient", "-s", conf, "//%s/zep" % SERVER, "-U", "root%zepbed",
                           "-c", command], capture_output=True, text=True, timeout=30)


def smb_allinfo(bed, path):
    out = smbclient(bed, "allinfo %s" % path)
    for line in out.stdout.splitlines():
        if line.startswith("attributes:"):
            return line.split(":", 1)[1].strip()
    return "none (%s)" % (out.stdout + out.stderr).strip()[-120:]


def case_attributes(bed, server):
    g1 = bed.guests[0]
    path = os.path.join(server.host, "sys", "ATTR.TXT")
    bed.guests[0].put(path.replace(server.host, server.mount), "attributes\n")
    rc, out = g1.run(env(server) + "zepatrib 'F:\\ATTR.TXT' +rhsac")
    set_line = "exit %d, %s" % (rc, " | ".join(out.strip().split("\n")))
    seen = {}
    for g in bed.guests[1:]:
        r, listing = g.run(env(server) + "zepatrib 'F:\\ATTR.TXT'")
        seen[g.n] = letters(listing) if r == 0 else "exit %d" % r
    detail = "set on ws1: %s; listed on ws2/ws3: %s" % (set_line, seen)
    if server.name == "nfs":
        # This server carries no extended attributes: read only alone is kept,
        # in the permission bits, the warning names the volume and the
        # request fails; never a silent loss.
        ok = (rc != 0 and all(v == "R" for v in seen.values())
              and told_volume(out, "no extended attributes"))
    else:
        ok = rc == 0 and all(v == "RHSAC" for v in seen.values())
    if server.name == "smb":
        info = smb_allinfo(bed, "sys/ATTR.TXT")
        detail += "; server allinfo: %s" % info
        ok = ok and "RHSA" in info
    else:
        xattrs = subprocess.run(["getfattr", "-d", "-m", "-", path], capture_output=True, text=True)
        names = [l.split("=")[0] for l in xattrs.stdout.splitlines() if "=" in l]
        detail += "; server attributes: %s, mode %o" % (names or "none", os.stat(path).st_mode & 0o777)
    return ok, detail


def case_server_attributes_listed(bed, server):
    """Attributes the SMB server was given by another client (smbclient
    setmode on the share) are listed on every workstation."""
    path = os.path.join(server.host, "sys", "REV.TXT")
    bed.guests[0].put(path.replace(server.host, server.mount), "set on the server\n")
    out = smbclient(bed, "setmode sys/REV.TXT +rhsa")
    info = smb_allinfo(bed, "sys/REV.TXT")
    seen = {}
    for g in bed.guests:
        r, listing = g.run(env(server) + "zepatrib 'F:\\REV.TXT'")
        seen[g.n] = letters(listing) if r == 0 else "exit %d" % r
    detail = "setmode exit %d, allinfo %s; listed: %s" % (out.returncode, info, seen)
    return all(v == "RHSA" for v in seen.values()), detail


def told_volume(out, words):
    """Whether one line of `out` says `words` naming the volume SYS."""
    return any(words in l and "volume SYS (" in l for l in out.split("\n"))


def case_attribute_refusal_names_volume(bed, server):
    """A mount that cannot keep an attribute says so naming the volume."""
    rc, out = bed.guests[0].run(env(server) + "zepatrib 'F:\\ATTR.TXT' -rhsac")
    rc, out = bed.guests[0].run(env(server) + "zepatrib 'F:\\ATTR.TXT' +hc")
    if rc == 0:
        return True, "every attribute kept (exit 0): nothing to refuse"
    named = [l for l in out.split("\n") if "SYS" in l and "error in setting" not in l]
    return bool(named), "exit %d, %s" % (rc, " | ".join(out.strip().split("\n")))


def case_read_only_seen(bed, server):
    """How long a read-only change on one workstation takes to show on
    another: ws3 on the ordinary mount, ws2 on one with actimeo=1."""
    g1, g2, g3 = bed.guests
    path = os.path.join(server.host, "sys", "SEEN.TXT")
    bed.guests[0].put(path.replace(server.host, server.mount), "seen\n")
    fast = "/mnt/%sac" % server.name
    g2.run("mkdir -p %s" % fast)
    if server.name == "nfs":
        opts = "vers=4.1,addr=%s,clientaddr=%s,hard,actimeo=1" % (SERVER, g2.ip)
        g2.run("zepbed mount nfs4 %s:/zep %s %s" % (SERVER, fast, opts))
    else:
        opts = ("ip=%s,unc=\\\\%s\\zep,username=root,password=zepbed,vers=3.1.1,actimeo=1"
                % (SERVER, SERVER))
        g2.run("zepbed mount cifs //%s/zep %s '%s'" % (SERVER, fast, opts))
    g2.put("/etc/zep/fast.toml", config_text(fast + "/sys", g2.n))
    watchers = {"ws3": (g3, env(server)), "ws2 actimeo=1": (g2, "export ZEPNET=/etc/zep/fast.toml; ")}
    try:
        for g, e in watchers.values():
            g.run(e + "zepatrib 'F:\\SEEN.TXT'")  # each has the file cached
        rc, out = g1.run(env(server) + "zepatrib 'F:\\SEEN.TXT' +r")
        if "R" not in letters(g1.run(env(server) + "zepatrib 'F:\\SEEN.TXT'")[1]):
            return False, "read only not kept on ws1: exit %d, %s" % (rc, out.strip().replace("\n", " | "))
        start = time.monotonic()
        limit = 90
        seen = {}
        while time.monotonic() - start < limit and len(seen) < len(watchers):
            for name, (g, e) in watchers.items():
                if name not in seen and "R" in letters(g.run(e + "zepatrib 'F:\\SEEN.TXT'")[1]):
                    seen[name] = time.monotonic() - start
            time.sleep(0.5)
        detail = "; ".join("%s after %.1f s" % (n, seen[n]) if n in seen else "%s not within %d s" % (n, limit)
                           for n in watchers)
        return "ws2 actimeo=1" in seen, "R set on ws1 seen on " + detail
    finally:
        g2.run("umount %s" % fast)


def case_nfs42_xattrs(bed, server):
    """Whether NFSv4.2 with this server carries extended attributes."""
    g = bed.guests[0]
    g.run("mkdir -p /mnt/nfs42")
    rc, out = g.run("zepbed mount nfs4 %s:/zep /mnt/nfs42 vers=4.2,addr=%s,clientaddr=%s,hard"
                    % (SERVER, SERVER, g.ip))
    if rc != 0:
        return False, "NFSv4.2 mount failed: %s" % out.strip()
    try:
        g.put("/etc/zep/nfs42.toml", config_text("/mnt/nfs42/sys", 1))
        path = os.path.join(server.host, "sys", "X42.TXT")
        bed.guests[0].put(path.replace(server.host, server.mount), "v4.2\n")
        rc, out = g.run("export ZEPNET=/etc/zep/nfs42.toml; ls /mnt/nfs42/sys; zepatrib 'F:\\X42.TXT' +rhsac")
        xattrs = subprocess.run(["getfattr", "-d", "-m", "-", path], capture_output=True, text=True)
        names = sorted(l.split("=")[0] for l in xattrs.stdout.splitlines() if "=" in l)
        detail = "zepatrib over vers=4.2: exit %d, %s; on the server: %s" % (
            rc, " | ".join(out.strip().split("\n")), names or "no extended attributes")
        if "user.DOSATTRIB" in names:
            return rc == 0, "carried: " + detail
        # Not carried by this server: the program must say so, naming the volume.
        return rc != 0 and told_volume(out, "no extended attributes"), "not carried: " + detail
    finally:
        g.run("umount /mnt/nfs42")


def case_dead_workstation(bed, server):
    """A workstation powered off while holding a unit: another gets it back
    within the bound the guide gives for the server settings used."""
    bound = 2 * bed.lease + 5 if server.name == "nfs" else 15
    g1, g2 = bed.guests[0], bed.guests[1]
    if not start_holder(g1, server, "DEAD", 1, 1):
        return False, "holder did not start"
    background(g2, server, "take", "zepbed take DEAD 1 300")
    time.sleep(2)
    rc, out = g2.run("cat /tmp/take.rc 2>/dev/null")
    if out.strip():
        return False, "unit taken while its holder lived: %s" % out.strip()
    start = time.monotonic()
    g1.kill()
    rc, out = finish(g2, "take", 300)
    seconds = time.monotonic() - start
    bed.reboot(0)
    prepare_guest(bed.guests[0], server_list(bed))
    if rc != 0:
        return False, "unit not given back: exit %d %s" % (rc, out.strip())
    return seconds <= bound, "unit back %.1f s after the holder's workstation died (bound %d s)" % (
        seconds, bound)


def case_benchmark(bed, server):
    """Semaphore wait+signal against a raw lock round trip on the mount."""
    rc, out = bed.guests[0].run(
        "ZEP_BENCH_FOLDER=%s/sys bench_semaphore_mount --benchmark_min_time=0.5 2>&1 | "
        "grep -E '^(semaphore|raw)'" % server.mount, 300)
    rows = [" ".join(l.split()[:3]) for l in out.split("\n") if l.strip()]
    return rc == 0 and len(rows) == 3 and "ERROR" not in out, "; ".join(rows) or out.strip()[-200:]


def case_later_open_keeps_value(bed, server):
    """A semaphore opened on another workstation while it is open keeps the
    value its first open set, whatever initial value the later open asks."""
    g1 = bed.guests[0]
    try:
        if not start_holder(g1, server, "KEEPVALUE", 5, 1):
            return False, "holder did not start"
        seen = {}
        for g in bed.guests[1:]:
            rc, out = g.run(env(server) + "zepbed examine KEEPVALUE 9")
            seen[g.n] = out.strip() if rc == 0 else "rc %d %s" % (rc, out.strip())
        want = "value 4 opens 2"
        ok = all(v == want for v in seen.values())
        return ok, "opened with 5 on ws1 (1 unit held), with 9 on ws2/ws3: want '%s'; seen %s" % (
            want, seen)
    finally:
        stop_holder(g1, "KEEPVALUE")


def case_single_copy(bed, server):
    """zepapup started on two workstations at once, each on a terminal of its
    own: exactly one is admitted (its menu comes up), the other is told
    another copy runs; both end on Esc."""
    rounds = 20
    pair = bed.guests[:2]
    bed.guests[0].run("mkdir -p %s/sys/CATALOG %s/sys/ITEMS %s/sys/HELP" % ((server.mount,) * 3))
    bed.guests[0].put("%s/sys/ITEMS/ZEPITEMS.ITM" % server.mount, "FILTER\r\nSETUP.TXT\r\n")
    admin = "/etc/zep/%s-admin.toml" % server.name
    for g in pair:
        g.put(admin, config_text(server.mount + "/sys", g.n) + "\n[bindery]\nsupervisor = \"ROOT\"\n")
    admitted, refused = "Identify Program Type", "Multiple users"
    cmd = ("export ZEPNET=%s TERM=linux TERMINFO=/lib/terminfo; zepbed pty 40 '%s|%s|not authorized' "
           "zepapup 'F:\\CATALOG' 'F:\\ITEMS' 'F:\\HELP'" % (admin, refused, admitted))
    faults = []
    start = time.monotonic()
    for r in range(rounds):
        results = together(pair, [cmd] * 2, timeout=60)
        seen = sorted(" ".join(out.split()) if rc == 0 else "rc %d %s" % (rc, " ".join(out.split()))
                      for rc, out in results)
        if seen != ["seen %s exit 0" % admitted, "seen %s exit 0" % refused]:
            faults.append("round %d: %s" % (r, seen))
    detail = "%d rounds on ws1+ws2, %.1f s a round" % (rounds, (time.monotonic() - start) / rounds)
    if faults:
        detail += "; %d wrong: %s" % (len(faults), "; ".join(faults[:3]))
    return not faults, detail


def security_log_entries(data, workstation):
    """The entries of a security log's text: entries per workstation name
    (`workstation`, a pattern), and what is broken (entry numbers that are
    not whole, a trailing piece, an odd line count), empty when nothing is."""
    lines = data.split("\r\n")
    tail = lines.pop()
    first = re.compile(r"On \d{1,2}/\d{1,2}/\d{4} at \d\d:\d\d:\d\d (%s) attempted "
                       r"unauthorized access to: $" % workstation)
    counts = {}
    broken = []
    for i in range(0, len(lines) - 1, 2):
        m = first.match(lines[i])
        if m and lines[i + 1] == "Network Test Bed":
            counts[m.group(1)] = counts.get(m.group(1), 0) + 1
        else:
            broken.append(i // 2 + 1)
    if not (broken or tail or len(lines) % 2):
        return counts, ""
    return counts, "%s%s" % (broken[:5], ", trailing %r" % tail[:40] if tail else "")


def case_security_log(bed, server):
    """Refusals appended to the security log from every workstation at once:
    every entry whole, none lost."""
    entries = 25
    rel = "sys/LOGIN/AUTOLOG/ZEPSEC.LOG"
    bed.guests[0].run("rm -f %s/%s" % (server.mount, rel))
    start = time.monotonic()
    results = together(bed.guests, [env(server) + "zepbed seclog %d WS%d" % (entries, g.n)
                                    for g in bed.guests], timeout=300)
    seconds = time.monotonic() - start
    bad = [(g.n, rc, out.strip()) for g, (rc, out) in zip(bed.guests, results) if rc != 0]
    if bad:
        return False, "driver failed: %s" % bad
    data = open(os.path.join(server.host, rel), "rb").read().decode(errors="replace")
    counts, broken = security_log_entries(data, r"WS\d")
    want = {"WS%d" % g.n: entries for g in bed.guests}
    detail = "%d workstations x %d entries in %.1f s: %d bytes, entries %s" % (
        len(bed.guests), entries, seconds, len(data), dict(sorted(counts.items())))
    if broken:
        detail += "; broken entries %s" % broken
    return counts == want and not broken, detail


def case_read_only_refused(bed, server):
    """A file made read only on one workstation is refused for writing on
    another, as the programs open it (access denied, DOS error 5)."""
    g1, g2 = bed.guests[0], bed.guests[1]
    g1.put("%s/sys/RO.TXT" % server.mount, "read only\n")
    try:
        before = g2.run(env(server) + "zepbed write 'F:\\RO.TXT'")[1].strip()
        rc, out = g1.run(env(server) + "zepatrib 'F:\\RO.TXT' +r")
        if rc != 0:
            return False, "zepatrib +r on ws1: exit %d, %s" % (rc, out.strip().replace("\n", " | "))
        start = time.monotonic()
        after = ""
        while time.monotonic() - start < 90:
            after = g2.run(env(server) + "zepbed write 'F:\\RO.TXT'")[1].strip()
            if after != "opened":
                break
            time.sleep(0.5)
        seconds = time.monotonic() - start
        detail = "ws2 before: %s; after +r on ws1: %s (%.1f s after)" % (before, after, seconds)
        return before == "opened" and after == "error 5", detail
    finally:
        g1.run(env(server) + "zepatrib 'F:\\RO.TXT' -r")


REQUESTS = "sys/LOGIN/AUTOLOG/autolog"


def request_lines(out):
    """The slot lines of `zepbed slots`, without the volume's notes."""
    return [l.split() for l in out.strip().split("\n") if l.split() and l.split()[0].isdigit()]


def counts_line(out):
    """The last line of a driver's output: its counts."""
    lines = out.strip().split("\n")
    return lines[-1] if lines and lines[-1] else "nothing printed"


def case_two_teachers(bed, server):
    """Two teachers on two workstations rewrite the request file at once, each
    its own stations, under its semaphore: no slot put back or lost."""
    rounds = 100
    g1, g2 = bed.guests[0], bed.guests[1]
    g1.run("rm -f %s/%s" % (server.mount, REQUESTS))
    start = time.monotonic()
    results = together([g1, g2], [env(server) + "zepbed request T1 1 20 %d" % rounds,
                                  env(server) + "zepbed request T2 21 40 %d" % rounds], timeout=300)
    seconds = time.monotonic() - start
    rc, out = bed.guests[2].run(env(server) + "zepbed slots 1 40")
    want = [[str(st), "T1" if st <= 20 else "T2", "R%d" % (rounds - 1)] for st in range(1, 41)]
    seen = [l[:3] for l in request_lines(out)]
    wrong = [w[0] for w, l in zip(want, seen) if w != l] + (["missing"] if len(seen) != 40 else [])
    detail = "%d rounds each in %.1f s: ws1 %s, ws2 %s; read on ws3: %s" % (
        rounds, seconds, "exit %d %s" % (results[0][0], counts_line(results[0][1])),
        "exit %d %s" % (results[1][0], counts_line(results[1][1])),
        "every slot right" if not wrong and rc == 0 else "exit %d, slots %s wrong" % (rc, wrong[:8]))
    return all(r == 0 for r, _ in results) and rc == 0 and not wrong, detail


def case_class_login_and_logouts(bed, server):
    """A class login from ws1 writes the request file over and over while
    every workstation logs out at once, round after round: every logout
    record right; then zepalopt's reading of the request file on ws2 gives
    the class's requests back."""
    rounds = 18
    g1, g2 = bed.guests[0], bed.guests[1]
    students = 30
    g1.run("rm -f %s/%s /tmp/stop-login" % (server.mount, REQUESTS))
    background(g1, server, "login", "zepbed classlogin TEACH CLASSA 1 %d /tmp/stop-login" % students)
    start = time.monotonic()
    faults, noise = logout_rounds(bed, server, rounds)
    seconds = time.monotonic() - start
    running = g1.run("[ ! -e /tmp/login.rc ]")[0] == 0
    g1.run("touch /tmp/stop-login")
    rc, out = finish(g1, "login", 60)
    logins = "exit %d %s" % (rc, counts_line(out))
    detail = "%d logouts (%d rounds x %d workstations) in %.1f s beside class logins on ws1 (%s)" % (
        rounds * len(bed.guests), rounds, len(bed.guests), seconds, logins)
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:4]))
    if noise:
        detail += "; printed: %s" % " | ".join(sorted(noise))[:200]
    if not running:
        detail += "; the class logins ended before the logouts did"
    rc2, out2 = g2.run(env(server) + "zepbed slots 1 %d" % (students + 5))
    want = [[str(st), "TEACH", "CLASSA", "S%d" % st] for st in range(1, students + 1)]
    want += [[str(st)] for st in range(students + 1, students + 6)]
    seen = request_lines(out2)
    wrong = [w[0] for w, l in zip(want, seen) if w != l] + (["missing"] if len(seen) != len(want) else [])
    detail += "; read back on ws2: %s" % ("every request right" if rc2 == 0 and not wrong
                                          else "exit %d, stations %s wrong" % (rc2, wrong[:8]))
    return rc == 0 and running and not faults and not noise and rc2 == 0 and not wrong, detail


def catalogue_text(entries, version):
    """The bed's catalogue as zepbed writes it (version 1 or 2)."""
    return "".join("P%d\r\n  Program %d^v%d^X:\\APPS\\P%d\r\n" % (i, i, version, i)
                   for i in range(entries))


def case_update_beside_readers(bed, server):
    """A whole update of a program's files from ws1, then catalogue
    rewrites, while ws2 and ws3 read the catalogue over and over: every
    read whole, the program's files the new release's."""
    g1, g2, g3 = bed.guests
    entries = 100
    big = 256 * 1024
    old = {"OLD1.EXE": b"o" * big, "SHARED.DLL": b"s" * big}
    new = {"NEW1.EXE": b"n" * big, "SHARED.DLL": b"S" * big}
    folder = "%s/sys/APPS/MATH" % server.mount
    g1.run("rm -rf %s /tmp/floppy /tmp/floppy-new; mkdir -p %s %s/sys/CATALOG /tmp/floppy "
           "/tmp/floppy-new" % (folder, folder, server.mount))
    g1.run(": > %s/EXTRAS.ZEP" % folder)  # no file kept from release to release
    fill = "head -c %d /dev/zero | tr '\\0' '%s' > %s/%s"
    for name, data in old.items():
        g1.run(fill % (len(data), chr(data[0]), folder, name))
        g1.run("cp %s/%s /tmp/floppy/" % (folder, name))
    for name, data in new.items():
        g1.run(fill % (len(data), chr(data[0]), "/tmp/floppy-new", name))
    g1.put("%s/sys/CATALOG/ALLITEMS.ZEP" % server.mount, catalogue_text(entries, 1))
    g1.run("rm -f /tmp/stop-read")
    for g in (g2, g3):
        g.run("rm -f /tmp/stop-read")
        background(g, server, "read", "zepbed readcat 'F:\\CATALOG\\ALLITEMS.ZEP' %d /tmp/stop-read"
                   % entries)
    time.sleep(1)
    rc, out = g1.run(env(server) + "zepbed update MATH1 '  Math^x^X:\\APPS\\MATH' /tmp/floppy-new "
                     "'F:\\CATALOG' 20", 300)
    reads = {}
    for g in (g2, g3):
        g.run("touch /tmp/stop-read")
        reads[g.n] = finish(g, "read", 60)
    files = {}
    for name in sorted(set(old) | set(new)):
        path = os.path.join(server.host, "sys", "APPS", "MATH", name)
        files[name] = open(path, "rb").read() if os.path.exists(path) else None
    files_right = files == {"OLD1.EXE": None, "NEW1.EXE": new["NEW1.EXE"], "SHARED.DLL": new["SHARED.DLL"]}
    detail = "ws1: exit %d %s; files on the server %s; readers: %s" % (
        rc, " | ".join(l for l in out.strip().split("\n") if "extended attributes" not in l),
        "the new release's" if files_right else
        {n: (None if d is None else len(d)) for n, d in files.items()},
        "; ".join("ws%d exit %d %s" % (n, r, counts_line(o)) for n, (r, o) in reads.items()))
    return rc == 0 and files_right and all(r == 0 for r, _ in reads.values()), detail


def case_debug(bed, server):
    """ZEP_BED_DEBUG: one shell line run on each workstation in turn, its output shown."""
    line = os.environ.get("ZEP_BED_DEBUG", "")
    outs = []
    for g in bed.guests:
        rc, out = g.run(env(server) + line.replace("@MNT@", server.mount), 120)
        outs.append("ws%d exit %d: %s" % (g.n, rc, out.strip().replace("\n", " | ")))
    return True, " // ".join(outs)


CASES = [
    ("volume mounted", case_mounted),
    ("semaphore counter", case_counter),
    ("reads after the counter", case_reads_after_counter),
    ("examine from every workstation", case_examine),
    ("concurrent logouts", case_logouts),
    ("attributes across workstations", case_attributes),
    ("attribute refusal names the volume", case_attribute_refusal_names_volume),
    ("server's attributes listed", case_server_attributes_listed),
    ("read only seen on another workstation", case_read_only_seen),
    ("NFSv4.2 extended attributes", case_nfs42_xattrs),
    ("benchmark", case_benchmark),
    ("later open keeps the value", case_later_open_keeps_value),
    ("ZEPAPPL admits one", case_single_copy),
    ("security log from every workstation", case_security_log),
    ("read only refused on another workstation", case_read_only_refused),
    ("two teachers' requests", case_two_teachers),
    ("class login beside logouts", case_class_login_and_logouts),
    ("update beside catalogue readers", case_update_beside_readers),
    ("dead workstation's unit", case_dead_workstation),
    ("server restart beside a counter", case_server_restart),
    ("debug", case_debug),
]

# A classroom's thirty workstations, ten to a guest (classroom.py).
from classroom import CASES as CLASSROOM_CASES  # noqa: E402

CASES += CLASSROOM_CASES

# zeplogin on the classroom's workstations (login_cases.py).
from login_cases import CASES as LOGIN_CASES  # noqa: E402

CASES += LOGIN_CASES

ONLY_ON = {"NFSv4.2 extended attributes": "nfs", "server's attributes listed": "smb",
           "server restart beside a counter": "smb"}


def server_list(bed):
    return [Server(bed, name) for name in ("nfs", "smb")]


def prepare_guest(guest, servers):
    for server in servers:
        guest.put(server.conf, config_text(server.mount + "/sys", guest.n))


def run_all(bed):
    if not bed.boot():
        yield "boot", False, "a workstation did not come up within the boot time (see guest*.log)"
        return
    yield "boot", True, "%d workstations up" % len(bed.guests)
    servers = os.environ.get("ZEP_BED_SERVERS", "nfs,smb").split(",")
    for server in server_list(bed):
        name = server.name
        if name not in servers:
            continue
        prepare(bed, server)
        only = os.environ.get("ZEP_BED_CASES", "")
        for title, case in CASES * int(os.environ.get("ZEP_BED_REPEAT", "1")):
            if title == "debug" and not os.environ.get("ZEP_BED_DEBUG"):
                continue
            if only and not any(word in title for word in only.split(",")):
                continue
            if ONLY_ON.get(title, name) != name:
                continue
            start = time.monotonic()
            try:
                ok, detail = case(bed, server)
            except Exception as e:  # a case that breaks is a failed case
                ok, detail = False, "%s: %s" % (type(e).__name__, e)
            yield "%s %s" % (name, title), ok, "%s (%.1f s)" % (detail, time.monotonic() - start)
