"""A classroom's worth of workstations in the network test bed: thirty, ten
to a guest, each a network and UTS namespace of its own in its guest (see
./workstations), so each has its own NFS client, its own SMB sessions, its
own host name (pc01..pc30), address (10.77.0.101..130), mount
(/ws/W/nfs, /ws/W/smb) and connection number W. The cases run on the NFS
and the SMB volume each, as the others do; their names hold "classroom"."""

import os
import re
import shlex
import subprocess
import threading
import time

from bed import GUESTS, SERVER, together
from cases import catalogue_text, config_text, counts_line, request_lines, security_log_entries

PER_GUEST = 10
STUDENTS = PER_GUEST * GUESTS
LOGGED_RECORDS = STUDENTS + 4  # four more than the room: records no one clears
REQUESTS = "sys/LOGIN/AUTOLOG/autolog"
# A workstation waiting for its student's request looks at the file ten
# times a second: thirty of them ask the server 300 times a second, and ten
# to an emulated processor leave the teacher's workstation its share.
READ_PAUSE_MS = 100


def ws_range(index):
    return index * PER_GUEST + 1, (index + 1) * PER_GUEST


def ws_ip(w):
    return "10.77.0.%d" % (100 + w)


def mount_of(w, server):
    return "/ws/%d/%s" % (w, server.name)


def env(server, conf="conf"):
    """ZEPNET of each workstation, $W its number inside the workstation."""
    return "export ZEPNET=/run/ws/$W/%s-%s.toml; " % (server.name, conf)


def mount_command(w, server):
    if server.name == "nfs":
        return "workstations mount %d nfs nfs4 %s:/zep %s" % (w, SERVER, shlex.quote(
            "vers=4.1,addr=%s,clientaddr=%s,hard,timeo=50,retrans=2" % (SERVER, ws_ip(w))))
    return "workstations mount %d smb cifs //%s/zep %s" % (w, SERVER, shlex.quote(
        "ip=%s,unc=\\\\%s\\zep,username=root,password=zepbed,vers=3.1.1,uid=0,gid=0,"
        "file_mode=0666,dir_mode=0777,actimeo=1" % (SERVER, SERVER)))


def setup_guest(bed, index, server):
    """The guest's workstations made and mounted on `server`, once per boot of
    the guest: what went wrong, or ""."""
    g = bed.guests[index]
    done = getattr(g, "classroom", set())
    if server.name in done:
        return ""
    first, last = ws_range(index)
    rc, out = g.run("workstations up %d %d" % (first, last), 120)
    if rc != 0:
        return "guest %d: workstations not made: %s" % (g.n, out.strip()[-200:])
    for w in range(first, last + 1):
        mounted = "grep -q ' %s ' /proc/mounts" % mount_of(w, server)
        rc, out = g.run("for i in 1 2 3 4 5; do %s && break; %s || sleep 1; done; %s"
                        % (mounted, mount_command(w, server), mounted), 120)
        if rc != 0:
            return "ws %d: %s not mounted: %s" % (w, server.name, out.strip()[-200:])
        conf = config_text(mount_of(w, server) + "/sys", w)
        g.put("/run/ws/%d/%s-conf.toml" % (w, server.name), conf)
        g.put("/run/ws/%d/%s-admin.toml" % (w, server.name),
              conf + "\n[bindery]\nsupervisor = \"ROOT\"\n")
    g.classroom = done | {server.name}
    return ""


def ensure(bed, server):
    """Every guest's workstations up and mounted on `server`: "" or what failed."""
    errors = [None] * len(bed.guests)

    def one(i):
        errors[i] = setup_guest(bed, i, server)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(len(bed.guests))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return "; ".join(e for e in errors if e)


def parts(first, last):
    """(guest index, first, last) of the guests carrying workstations first..last."""
    out = []
    for i in range(GUESTS):
        lo, hi = ws_range(i)
        lo, hi = max(lo, first), min(hi, last)
        if lo <= hi:
            out.append((i, lo, hi))
    return out


def start(bed, tag, command, first=1, last=STUDENTS):
    """Starts `command` on workstations first..last, all at once."""
    ps = parts(first, last)
    together([bed.guests[i] for i, _, _ in ps],
             ["workstations start %s %d %d %s" % (tag, lo, hi, shlex.quote(command))
              for _, lo, hi in ps], timeout=60)


def wait(bed, tag, seconds, first=1, last=STUDENTS):
    """Waits for `tag` on workstations first..last: {w: (exit code, output)}."""
    ps = parts(first, last)
    results = together([bed.guests[i] for i, _, _ in ps],
                       ["workstations wait %s %d %d %d" % (tag, lo, hi, seconds) for _, lo, hi in ps],
                       timeout=seconds + 60)
    seen = {}
    for _, out in results:
        w = None
        for line in out.split("\n"):
            m = re.match(r"@@ws (\d+) (\d+)$", line)
            if m:
                w = int(m.group(1))
                seen[w] = [int(m.group(2)), []]
            elif w is not None:
                seen[w][1].append(line)
    return {w: (rc, "\n".join(lines)) for w, (rc, lines) in seen.items()}


def all_at_once(bed, tag, command, seconds, first=1, last=STUDENTS):
    start(bed, tag, command, first, last)
    return wait(bed, tag, seconds, first, last)


def on_guests(bed, command):
    """One shell line on every guest (stop files and the like)."""
    together(bed.guests, [command] * len(bed.guests), timeout=60)


def failures(results, want=range(1, STUDENTS + 1)):
    """The workstations whose command failed or gave no result."""
    return ["ws%d %s" % (w, "no result" if w not in results else "exit %d %s" % (
        results[w][0], " | ".join(results[w][1].strip().split("\n")[-2:])))
        for w in want if w not in results or results[w][0] != 0]


def first_guest_put(bed, server, rel, data):
    """A file written through pc01's mount, so that the server's caches see it."""
    bed.guests[0].put("%s/%s" % (mount_of(1, server), rel), data)


def server_peers(port):
    """The classroom addresses with a connection to the server's `port`."""
    out = subprocess.run(["ss", "-tnH", "state", "established", "( sport = :%d )" % port],
                         capture_output=True, text=True, timeout=30).stdout
    peers = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 4:
            peers.add(fields[-1].rsplit(":", 1)[0])
    # NFS's peers show as IPv4 in IPv6 ("[::ffff:10.77.0.101]").
    peers = {p.strip("[]").replace("::ffff:", "") for p in peers}
    return {p for p in peers if p.startswith("10.77.0.1") and len(p) == len("10.77.0.101")}


def case_workstations(bed, server):
    """Thirty workstations up, each with its host name, its mount and its own
    connection to the server."""
    start_time = time.monotonic()
    trouble = ensure(bed, server)
    if trouble:
        return False, trouble
    setup = time.monotonic() - start_time
    names = all_at_once(bed, "name", "hostname; grep -c \" /ws/$W/%s \" /proc/mounts" % server.name, 60)
    wrong = [w for w in range(1, STUDENTS + 1)
             if names.get(w, (1, ""))[1].split() != ["pc%02d" % w, "1"] or names[w][0] != 0]
    peers = server_peers(2049 if server.name == "nfs" else 445)
    memory = together(bed.guests, ["free | awk '/Mem:/ {print int($4 / 1024)}'"] * len(bed.guests))
    detail = "%d workstations (%d to a guest) up and mounted in %.1f s; %d distinct %s clients " \
             "connected; free memory on the guests %s MB" % (
                 STUDENTS, PER_GUEST, setup, len(peers), server.name.upper(),
                 "/".join(out.strip() for _, out in memory))
    if wrong:
        detail += "; host name or mount wrong on %s, e.g. %r" % (wrong[:6], names.get(wrong[0]))
    return not wrong and len(peers) == STUDENTS, detail


def logged_image():
    return b"".join(bytes([0x41 + i % 26]) * 16 for i in range(LOGGED_RECORDS))


def logout_round(bed, server):
    """Every workstation reads a filled state file and logs out, all at once:
    the faults."""
    logged = os.path.join(server.host, "sys", "LOGIN", "AUTOLOG", "LOGGED")
    first_guest_put(bed, server, "sys/LOGIN/AUTOLOG/LOGGED", logged_image())
    all_at_once(bed, "peek", "cat /ws/$W/%s/sys/LOGIN/AUTOLOG/LOGGED >/dev/null" % server.name, 60)
    results = all_at_once(bed, "logout", env(server) + "zeplgout LOGOUT", 120)
    faults = failures(results) + ["ws%d printed %r" % (w, out.strip()[:60])
                                  for w, (_, out) in results.items() if out.strip()]
    data = open(logged, "rb").read()
    want = bytes(16 * STUDENTS) + logged_image()[16 * STUDENTS:]
    if data != want:
        faults.append("records %s wrong" % [i + 1 for i in range(LOGGED_RECORDS)
                                            if data[i * 16:(i + 1) * 16] != want[i * 16:(i + 1) * 16]])
    return faults


def timed_logins(bed, server, seconds):
    """Class logins from pc01 for `seconds`: (exit code, their counts line)."""
    g1 = bed.guests[0]
    g1.run("rm -f /tmp/stop-login")
    start(bed, "login", env(server) + "zepbed classlogin TEACH CLASSA 1 %d /tmp/stop-login"
          % STUDENTS, 1, 1)
    time.sleep(seconds)
    g1.run("touch /tmp/stop-login")
    rc, out = wait(bed, "login", 60, 1, 1).get(1, (124, "no result"))
    return rc, counts_line(out)


def case_login(bed, server):
    """A class login of thirty students from pc01, over and over, while every
    workstation reads its own request from the request file and all thirty
    log out at once, three rounds: every read whole, every logout record
    right, every request right at the end. The login's time alone and beside
    the readers is printed."""
    trouble = ensure(bed, server)
    if trouble:
        return False, trouble
    bed.guests[0].run("rm -f %s/%s" % (mount_of(1, server), REQUESTS))
    alone = timed_logins(bed, server, 3)
    on_guests(bed, "rm -f /tmp/stop-readreq /tmp/stop-login")
    start(bed, "readreq", env(server) + "zepbed readreq TEACH CLASSA $W %d /tmp/stop-readreq"
          % READ_PAUSE_MS)
    start(bed, "login", env(server) + "zepbed classlogin TEACH CLASSA 1 %d /tmp/stop-login"
          % STUDENTS, 1, 1)
    begin = time.monotonic()
    faults = []
    rounds = 3
    for r in range(rounds):
        faults += ["round %d: %s" % (r, f) for f in logout_round(bed, server)]
    logouts = time.monotonic() - begin
    bed.guests[0].run("touch /tmp/stop-login")
    login_rc, login_out = wait(bed, "login", 60, 1, 1).get(1, (124, "no result"))
    on_guests(bed, "touch /tmp/stop-readreq")
    reads = wait(bed, "readreq", 60)
    faults += ["reader " + f for f in failures(reads)]
    unseen = [w for w, (_, out) in reads.items() if " requested 0 " in counts_line(out) + " "]
    if unseen:
        faults.append("request never read on %s" % unseen[:6])
    total_reads = sum(int(m.group(1)) for _, out in reads.values()
                      for m in [re.search(r"reads (\d+)", counts_line(out))] if m)
    rc, out = bed.guests[2].run("workstations in %d %s" % (
        STUDENTS, shlex.quote(env(server) + "zepbed slots 1 %d" % (STUDENTS + 5))), 120)
    want = [[str(st), "TEACH", "CLASSA", "S%d" % st] for st in range(1, STUDENTS + 1)]
    want += [[str(st)] for st in range(STUDENTS + 1, STUDENTS + 6)]
    seen = request_lines(out)
    wrong = [w[0] for w, l in zip(want, seen) if w != l] + (["missing"] if len(seen) != len(want) else [])
    if rc != 0 or wrong:
        faults.append("read back on pc%02d: exit %d, stations %s wrong" % (STUDENTS, rc, wrong[:8]))
    if login_rc != 0:
        faults.append("class logins: exit %d %s" % (login_rc, login_out.strip()[-120:]))
    detail = ("class login of %d alone: %s; beside %d readers (%d reads) and %d x %d logouts in "
              "%.1f s: %s" % (STUDENTS, alone[1], STUDENTS, total_reads, rounds, STUDENTS, logouts,
                              counts_line(login_out)))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:5]))
    return not faults and alone[0] == 0, detail


def case_update_and_single_copy(bed, server):
    """An update of a program from pc01 while the 29 others read the catalogue
    over and over: every read whole, the new release's files on the server.
    Then zepapup started on the 29 at once, each on a terminal of its own,
    every one kept on its screen until all have shown: exactly one admitted
    (the "ZEPAPPL" semaphore), 28 told another copy runs."""
    trouble = ensure(bed, server)
    if trouble:
        return False, trouble
    g1 = bed.guests[0]
    entries = 100
    big = 256 * 1024
    sysdir = mount_of(1, server) + "/sys"
    folder = sysdir + "/APPS/MATH"
    g1.run("rm -rf %s /tmp/floppy /tmp/floppy-new; mkdir -p %s %s/CATALOG %s/ITEMS %s/HELP "
           "/tmp/floppy /tmp/floppy-new; : > %s/EXTRAS.ZEP" % (folder, folder, sysdir, sysdir, sysdir,
                                                              folder))
    fill = "head -c %d /dev/zero | tr '\\0' '%s' > %s/%s"
    for name, byte in (("OLD1.EXE", "o"), ("SHARED.DLL", "s")):
        g1.run(fill % (big, byte, folder, name) + "; cp %s/%s /tmp/floppy/" % (folder, name))
    for name, byte in (("NEW1.EXE", "n"), ("SHARED.DLL", "S")):
        g1.run(fill % (big, byte, "/tmp/floppy-new", name))
    first_guest_put(bed, server, "sys/CATALOG/ALLITEMS.ZEP", catalogue_text(entries, 1))
    first_guest_put(bed, server, "sys/ITEMS/ZEPITEMS.ITM", "FILTER\r\nSETUP.TXT\r\n")
    on_guests(bed, "rm -f /tmp/stop-read /tmp/appl-hold /tmp/appl-hold.seen")
    start(bed, "readcat", env(server) + "zepbed readcat 'F:\\CATALOG\\ALLITEMS.ZEP' %d /tmp/stop-read"
          % entries, 2, STUDENTS)
    time.sleep(1)
    began = time.monotonic()
    rc, out = g1.run("workstations in 1 %s" % shlex.quote(
        env(server) + "zepbed update MATH1 '  Math^x^X:\\APPS\\MATH' /tmp/floppy-new 'F:\\CATALOG' 20"),
        300)
    updated = time.monotonic() - began
    on_guests(bed, "touch /tmp/stop-read")
    reads = wait(bed, "readcat", 60, 2, STUDENTS)
    faults = ["reader " + f for f in failures(reads, range(2, STUDENTS + 1))]
    if rc != 0:
        faults.append("update on pc01: exit %d %s" % (rc, out.strip().replace("\n", " | ")[-200:]))
    files = {}
    for name in ("OLD1.EXE", "NEW1.EXE", "SHARED.DLL"):
        path = os.path.join(server.host, "sys", "APPS", "MATH", name)
        files[name] = open(path, "rb").read() if os.path.exists(path) else None
    if files != {"OLD1.EXE": None, "NEW1.EXE": b"n" * big, "SHARED.DLL": b"S" * big}:
        faults.append("files on the server: %s" % {n: None if d is None else len(d) for n, d in files.items()})
    total_reads = sum(int(m.group(1)) for _, out in reads.values()
                      for m in [re.search(r"reads (\d+)", counts_line(out))] if m)

    admitted, refused = "Identify Program Type", "Multiple users"
    contenders = STUDENTS - 1
    began = time.monotonic()
    start(bed, "apup", env(server, "admin") + "export TERM=linux TERMINFO=/lib/terminfo "
          "ZEP_BED_HOLD=/tmp/appl-hold; zepbed pty 300 '%s|%s|not authorized' zepapup 'F:\\CATALOG' "
          "'F:\\ITEMS' 'F:\\HELP'" % (refused, admitted), 2, STUDENTS)
    shown = 0
    while time.monotonic() - began < 240 and shown < contenders:
        time.sleep(1)
        counts = together(bed.guests, ["cat /tmp/appl-hold.seen 2>/dev/null | wc -l"] * len(bed.guests))
        shown = sum(int(out.strip() or 0) for _, out in counts)
    all_shown = time.monotonic() - began
    on_guests(bed, "touch /tmp/appl-hold")
    runs = wait(bed, "apup", 120, 2, STUDENTS)
    seen = {}
    for w in range(2, STUDENTS + 1):
        rc, out = runs.get(w, (124, "no result"))
        words = " ".join(out.split())
        key = (admitted if words == "seen %s exit 0" % admitted else
               refused if words == "seen %s exit 0" % refused else "rc %d %s" % (rc, words[:80]))
        seen.setdefault(key, []).append(w)
    if sorted(seen) != sorted([admitted, refused]) or len(seen[admitted]) != 1:
        faults.append("zepapup on %d: %s" % (contenders, {k: v[:6] for k, v in seen.items()}))
    detail = ("update %.1f s beside %d catalogue readers (%d reads); then zepapup on %d at once: "
              "%d admitted (pc%02d), %d told another copy runs, every screen shown within %.1f s" % (
                  updated, contenders, total_reads, contenders, len(seen.get(admitted, [])),
                  (seen.get(admitted) or [0])[0], len(seen.get(refused, [])), all_shown))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:5]))
    return not faults, detail


def case_security_log(bed, server):
    """Refusals appended to the security log from all thirty workstations at
    once: every entry whole, none lost."""
    entries = 10
    rel = "sys/LOGIN/AUTOLOG/ZEPSEC.LOG"
    bed.guests[0].run("rm -f %s/%s" % (mount_of(1, server), rel))
    began = time.monotonic()
    results = all_at_once(bed, "seclog", env(server) + "zepbed seclog %d PC$W" % entries, 600)
    seconds = time.monotonic() - began
    faults = failures(results)
    data = open(os.path.join(server.host, rel), "rb").read().decode(errors="replace")
    counts, broken = security_log_entries(data, r"PC\d+")
    if broken:
        faults.append("broken entries %s" % broken)
    short = {w: counts.get(w, 0) for w in ("PC%d" % n for n in range(1, STUDENTS + 1))
             if counts.get(w, 0) != entries}
    if short:
        faults.append("entries per workstation off: %s" % dict(list(short.items())[:6]))
    detail = "%d workstations x %d entries in %.1f s (%.0f ms an entry): %d entries, %d bytes" % (
        STUDENTS, entries, seconds, 1000 * seconds / (STUDENTS * entries), sum(counts.values()),
        len(data))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:5]))
    return not faults, detail


def case_semaphore_timing(bed, server):
    """Semaphore wait+signal with all thirty workstations contending, each
    round a read-modify-write of a shared counter: none lost; the time of a
    round on a workstation and the room's rounds a second are printed."""
    rounds = 20
    counter = os.path.join(server.host, "sys", "CLASSCNT.TXT")
    first_guest_put(bed, server, "sys/CLASSCNT.TXT", "0\n")
    began = time.monotonic()
    results = all_at_once(bed, "count", env(server) + "zepbed count CLASSCNT /ws/$W/%s/sys/CLASSCNT.TXT %d"
                          % (server.name, rounds), 900)
    seconds = time.monotonic() - began
    faults = failures(results)
    value = int(open(counter).read().strip() or 0)
    if value != rounds * STUDENTS:
        faults.append("counter %d, %d lost" % (value, rounds * STUDENTS - value))
    per_ws = [int(m.group(1)) / rounds for _, out in results.values()
              for m in [re.search(r"in (\d+) ms", out)] if m]
    detail = ("%d workstations x %d rounds in %.1f s: %.1f rounds a second for the room; a round "
              "(wait+signal and the counter's rewrite) on one workstation %.0f ms on average, "
              "%.0f ms at most" % (STUDENTS, rounds, seconds, rounds * STUDENTS / seconds,
                                   sum(per_ws) / len(per_ws) if per_ws else 0,
                                   max(per_ws) if per_ws else 0))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:5]))
    return not faults, detail


CASES = [
    ("classroom workstations", case_workstations),
    ("classroom login beside readers and logouts", case_login),
    ("classroom update and ZEPAPPL", case_update_and_single_copy),
    ("classroom security log", case_security_log),
    ("classroom semaphore contention", case_semaphore_timing),
]
