"""zeplogin, the workstation's side of automatic login, on the classroom's
thirty workstations (classroom.py): a teacher's class login on pc01 read by
the students' workstations at boot, the slot taken once, the LOGGED record
filled by the session hook and cleared again, seen from another
workstation; its refusal of a request file that others may change; and its
boot step with the server out of reach. The cases run on the NFS and the
SMB volume each; their names hold "zeplogin".

The server is set as docs/autologin.md says: the request folder and file
owned by root with the teachers' group (gid 1001 on the server and the
workstations), group-writable only for it, the LOGGED file there, root not
squashed. zeplogin's login manager is greetd, its files kept in
/run/ws/W/: the base configuration and the run folder it writes the
configuration of this boot into; nothing is started from it."""

import base64
import os
import re
import shlex
import struct
import subprocess
import time

from classroom import (STUDENTS, all_at_once, ensure, failures, mount_of, start, wait, ws_ip)
from cases import config_text, request_lines

TEACHERS_GID = 1001
N = 50  # the request file's stations: no sysdeflt.zep on the volume
AUTOLOG = "sys/LOGIN/AUTOLOG"
REQUESTS = AUTOLOG + "/autolog"
LOGGED = AUTOLOG + "/LOGGED"
LOGGED_RECORDS = STUDENTS + 4
LOOKUP_WAIT = 15  # seconds, the default; the boot step's bound is this and 20 more
BOOT_BOUND = LOOKUP_WAIT + 20
PAM_BOUND = 4
GREETD_BASE = "[terminal]\nvt = 1\n\n[default_session]\ncommand = \"agreety --cmd /bin/sh\"\n"


def volume(w, server):
    """The mount the login cases use on workstation w: on SMB one that shows
    the server's owners and modes (cifsacl); the bed's usual SMB mount gives
    every file mode 0666 and every folder 0777."""
    return mount_of(w, server) + ("acl" if server.name == "smb" else "")


def run_folder(server):
    return "/run/ws/$W/zeplogin-%s" % server.name


def env(server, conf="login"):
    return "export ZEPNET=/run/ws/$W/%s-%s.toml; " % (server.name, conf)


def login_config(w, server, connection, mount=None):
    # Without the bed's drive A: (a host folder): loading a configuration
    # that maps a drive to a host folder looks at every volume's folder, and
    # waits on a volume whose server does not answer before any bound.
    text = config_text((mount or volume(w, server)) + "/sys", connection)
    return text.replace("A = \"/tmp/floppy\"\n", "") + (
        "\n[login]\nadapter = \"greetd\"\nteachers = \"teachers\"\nstudents = \"students\"\n"
        "session = \"/bin/sh\"\nlookup_wait = %d\ngreetd_config = \"/run/ws/%d/greetd-base.toml\"\n"
        "run_folder = \"/run/ws/%d/zeplogin-%s\"\n" % (LOOKUP_WAIT, w, w, server.name))


def in_ws(bed, w, command, timeout=120):
    """One shell line inside workstation w, $W set: (exit code, output)."""
    g = bed.guests[(w - 1) // 10]
    return g.run("workstations in %d %s" % (w, shlex.quote(command)), timeout)


def acl_mount_command(w):
    opts = ("ip=10.77.0.1,unc=\\\\10.77.0.1\\zep,username=root,password=zepbed,vers=3.1.1,"
            "cifsacl,actimeo=1")
    return "workstations mount %d smbacl cifs //10.77.0.1/zep %s" % (w, shlex.quote(opts))


def setup(bed, server):
    """The classroom up, the login mounts and configurations on every
    workstation, the request folder set as the guide says: "" or what failed."""
    done = getattr(bed, "zeplogin", set())
    if server.name in done:
        return ""
    trouble = ensure(bed, server)
    if trouble:
        return trouble
    if server.name == "smb":
        for w in range(1, STUDENTS + 1):
            g = bed.guests[(w - 1) // 10]
            rc, out = g.run("mkdir -p /ws/%d/smbacl; grep -q ' /ws/%d/smbacl ' /proc/mounts || %s"
                            % (w, w, acl_mount_command(w)), 60)
            if rc != 0:
                return "ws %d: cifsacl mount failed: %s" % (w, out.strip()[-200:])
    for w in range(1, STUDENTS + 1):
        g = bed.guests[(w - 1) // 10]
        g.put("/run/ws/%d/%s-login.toml" % (w, server.name), login_config(w, server, w))
        g.put("/run/ws/%d/%s-plain.toml" % (w, server.name),
              login_config(w, server, w, mount_of(w, server)))
        g.put("/run/ws/%d/greetd-base.toml" % w, GREETD_BASE)
        g.run("mkdir -p /run/ws/%d/zeplogin-%s" % (w, server.name))
    # The request folder and file for the teachers' group, LOGGED beside
    # them. Over NFS through pc01 (root is not squashed), so that the
    # server's caches see it; smbd reads its disk each time, and a cifs
    # client cannot give a file a group without an ID mapping service.
    folder = "%s/%s" % (mount_of(1, server), AUTOLOG)
    rc, out = in_ws(bed, 1, "mkdir -p %s && : > %s/autolog && : > %s/LOGGED" % (folder, folder, folder))
    if rc != 0:
        return "request folder not made: %s" % out.strip()
    if server.name == "nfs":
        rc, out = in_ws(bed, 1, "chgrp %d %s %s/autolog && chmod 2775 %s && chmod 664 %s/autolog"
                        % (TEACHERS_GID, folder, folder, folder, folder))
        if rc != 0:
            return "request folder not set: %s" % out.strip()
    else:
        # A cifs client shows the server's group only through an ID mapping
        # service (cifs.idmap and winbind), which the workstations lack: the
        # teachers' group shows as the mount's gid 0. What the client can
        # show, root's ownership and the modes, is what is left to trust:
        # the request folder and file root's, writable by root alone.
        host = os.path.join(server.host, AUTOLOG)
        os.chmod(host, 0o755)
        os.chmod(os.path.join(host, "autolog"), 0o644)
    bed.zeplogin = done | {server.name}
    return ""


def put_server_file(bed, server, rel, data):
    """Rewrites a file in place through pc01 (its owner and mode kept)."""
    rc, out = in_ws(bed, 1, "echo %s | base64 -d > %s/%s" % (
        base64.b64encode(data).decode(), volume(1, server), rel))
    if rc != 0:
        raise RuntimeError("%s not written: %s" % (rel, out.strip()))


def junk_records():
    return b"".join(bytes([0x61 + i % 26]) * 16 for i in range(LOGGED_RECORDS))


def reset(bed, server):
    """No request in the file; every LOGGED record filled with junk that a
    boot step must clear."""
    put_server_file(bed, server, REQUESTS, bytes(2 * N * 54))
    put_server_file(bed, server, LOGGED, junk_records())


def class_login(bed, server, stations, minutes=60):
    """A class login made now on pc01 by zepalopt's procedures."""
    return in_ws(bed, 1, env(server) + "zepbed loginnow TEACH CLASSA %d %s" % (
        minutes, " ".join(str(s) for s in stations)))


def logged_seen(bed, server, w):
    """The LOGGED file as workstation w reads it: a list of records, each
    None (zeros), or (login, session, flags, began), or the raw bytes."""
    rc, out = in_ws(bed, w, "base64 %s/%s" % (volume(w, server), LOGGED))
    if rc != 0:
        raise RuntimeError("LOGGED not read on pc%02d: %s" % (w, out.strip()))
    data = base64.b64decode("".join(out.split()))
    records = []
    for i in range(0, len(data), 16):
        r = data[i:i + 16]
        if r == bytes(16):
            records.append(None)
        elif len(r) == 16:
            records.append((r[:10].decode(errors="replace").rstrip(), r[10], r[11],
                            struct.unpack("<I", r[12:16])[0]))
        else:
            records.append(r)
    return records


def record_faults(records, want, now):
    """Records against `want` {connection: None | (login, session)}; a
    filled one must be automatic and begin within two minutes of now."""
    faults = []
    for c, expected in want.items():
        got = records[c - 1] if c - 1 < len(records) else "missing"
        if expected is None:
            if got is not None:
                faults.append("record %d %r, want zeros" % (c, got))
        elif expected == "junk":
            if got != (chr(0x61 + (c - 1) % 26) * 10, 0x61 + (c - 1) % 26, 0x61 + (c - 1) % 26,
                       struct.unpack("<I", bytes([0x61 + (c - 1) % 26]) * 4)[0]):
                faults.append("record %d %r, want it untouched" % (c, got))
        elif (not isinstance(got, tuple) or got[:3] != (expected[0], expected[1], 1)
              or abs(got[3] - now) > 120):
            faults.append("record %d %r, want %s session %d automatic" % (c, got, expected[0],
                                                                         expected[1]))
    return faults


def initial_users(bed, server, first, last):
    """{w: the user of greetd's one-shot session this boot, or None}."""
    results = all_at_once(bed, "greetd", "cat %s/greetd.toml" % run_folder(server), 60, first, last)
    users = {}
    for w, (rc, out) in results.items():
        m = re.search(r'^\[initial_session\].*?^user = "([^"]*)"', out, re.M | re.S)
        users[w] = m.group(1) if m else None if rc == 0 and "[default_session]" in out else "?"
    return users


def slots_left(bed, server, stations):
    """The stations among `stations` whose slot still holds a request."""
    rc, out = in_ws(bed, 1, env(server) + "zepbed slots 1 %d" % (2 * N), 120)
    if rc != 0:
        return ["slots not read: exit %d %s" % (rc, out.strip()[-100:])]
    return [int(l[0]) for l in request_lines(out) if int(l[0]) in stations and len(l) > 1]


def pam(server, kind, user="s$W"):
    return env(server) + "PAM_TYPE=%s PAM_USER=%s zeplogin --pam" % (kind, user)


def case_trust(bed, server):
    """The request folder set as the guide says is trusted; the bed's usual
    SMB mount, which shows every file writable by others, is refused."""
    trouble = setup(bed, server)
    if trouble:
        return False, trouble
    reset(bed, server)
    rc, out = in_ws(bed, 2, env(server) + "zeplogin --check")
    detail = "login mount: exit %d %s" % (rc, out.strip())
    ok = rc == 1 and "not trusted" not in out and "no request" in out
    if server.name == "smb":
        rc2, out2 = in_ws(bed, 2, env(server, "plain") + "zeplogin --check")
        modes = in_ws(bed, 2, "stat -c '%%a %%u:%%g %%n' %s/%s %s/%s" % (
            mount_of(2, server), AUTOLOG, volume(2, server), AUTOLOG))[1]
        detail += "; usual SMB mount: exit %d %s; seen as %s" % (
            rc2, out2.strip(), " / ".join(modes.strip().split("\n")))
        ok = ok and rc2 == 1 and "not trusted" in out2 and "writable by others" in out2
    return ok, detail


def case_class_login(bed, server):
    """A class login on pc01 for the students at pc02..pc30: each one's boot
    step hands its own student over once (its slot blanked, greetd's
    one-shot session for it); the session hook fills its LOGGED record and
    clears it again, as pc01 reads the file."""
    trouble = setup(bed, server)
    if trouble:
        return False, trouble
    reset(bed, server)
    students = range(2, STUDENTS + 1)
    rc, out = class_login(bed, server, students)
    if rc != 0:
        return False, "class login on pc01: exit %d %s" % (rc, out.strip())
    faults = []
    checks = all_at_once(bed, "check", env(server) + "zeplogin --check", 120, 2, STUDENTS)
    for w in students:
        rc, out = checks.get(w, (124, "no result"))
        if rc != 0 or not re.match(r"login s%d until \d\d:\d\d \(session 1, slot %d\)$" % (w, w),
                                   out.strip()):
            faults.append("check on pc%02d: exit %d %s" % (w, rc, out.strip()[-80:]))
    began = time.monotonic()
    boots = all_at_once(bed, "boot", env(server) + "zeplogin --boot", 120, 2, STUDENTS)
    boot_time = time.monotonic() - began
    faults += ["boot " + f for f in failures(boots, students)]
    faults += ["boot on pc%02d said %r" % (w, out.strip()[-80:]) for w, (_, out) in boots.items()
               if not re.search(r"zeplogin: login s%d until" % w, out)]
    users = initial_users(bed, server, 2, STUDENTS)
    faults += ["greetd on pc%02d: %s" % (w, users.get(w)) for w in students if users.get(w) != "s%d" % w]
    left = slots_left(bed, server, students)
    if left:
        faults.append("slots not blanked: %s" % left[:6])
    records = logged_seen(bed, server, 1)
    faults += ["after boot: " + f for f in record_faults(
        records, {w: None for w in students} | {1: "junk", STUDENTS + 1: "junk"}, time.time())]
    opened = all_at_once(bed, "open", pam(server, "open_session"), 120, 2, STUDENTS)
    faults += ["open " + f for f in failures(opened, students)]
    records = logged_seen(bed, server, 1)
    faults += ["after open: " + f for f in record_faults(
        records, {w: ("s%d" % w, 1) for w in students}, time.time())]
    users = initial_users(bed, server, 2, STUDENTS)
    faults += ["greetd on pc%02d still armed after the session opened" % w
               for w in students if users.get(w) is not None]
    closed = all_at_once(bed, "close", pam(server, "close_session"), 120, 2, STUDENTS)
    faults += ["close " + f for f in failures(closed, students)]
    records = logged_seen(bed, server, 1)
    faults += ["after close: " + f for f in record_faults(
        records, {w: None for w in students} | {1: "junk"}, time.time())]
    # The next boot finds the slot blank: handed over once.
    again = all_at_once(bed, "boot2", env(server) + "zeplogin --boot", 120, 2, STUDENTS)
    twice = [w for w, (_, out) in again.items() if "zeplogin: login" in out]
    if twice:
        faults.append("handed over twice on %s" % twice[:6])
    detail = "class login of %d on pc01; %d boot steps at once in %.1f s, each its own student" % (
        len(students), len(students), boot_time)
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:5]))
    return not faults, detail


def case_same_connection(bed, server):
    """pc29 and pc30 both given connection number 29, booting at once, round
    after round: the slot is taken exactly once."""
    trouble = setup(bed, server)
    if trouble:
        return False, trouble
    rounds = 5
    pair = (29, 30)
    for w in pair:
        bed.guests[2].put("/run/ws/%d/%s-same.toml" % (w, server.name), login_config(w, server, 29))
    reset(bed, server)
    faults = []
    taken = {w: 0 for w in pair}
    for r in range(rounds):
        rc, out = class_login(bed, server, [29])
        if rc != 0:
            return False, "class login on pc01: exit %d %s" % (rc, out.strip())
        boots = all_at_once(bed, "same", env(server, "same") + "zeplogin --boot", 120, *pair)
        faults += ["round %d boot %s" % (r, f) for f in failures(boots, pair)]
        users = initial_users(bed, server, *pair)
        armed = [w for w in pair if users.get(w) == "s29"]
        said = [w for w in pair if "zeplogin: login s29" in boots.get(w, (0, ""))[1]]
        for w in armed:
            taken[w] += 1
        if len(armed) != 1 or armed != said:
            faults.append("round %d: armed on %s, said so on %s: %s" % (
                r, armed, said, " / ".join(o.strip()[-80:] for _, o in boots.values())))
        if slots_left(bed, server, [29]):
            faults.append("round %d: slot 29 not blanked" % r)
    detail = "%d rounds: taken by pc29 %d times, by pc30 %d times" % (rounds, taken[29], taken[30])
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:4]))
    return not faults, detail


def case_many_sessions(bed, server):
    """27 workstations, each handed a student of each session in turn: 54
    logins and 54 logouts, 27 at once, every LOGGED record right after each
    step as pc30 reads it, the records of the others untouched."""
    trouble = setup(bed, server)
    if trouble:
        return False, trouble
    last = 27
    stations = range(1, last + 1)
    reset(bed, server)
    rc, out = class_login(bed, server, list(stations) + [N + w for w in stations])
    if rc != 0:
        return False, "class login on pc01: exit %d %s" % (rc, out.strip())
    faults = []
    untouched = {c: "junk" for c in range(last + 1, LOGGED_RECORDS + 1)}
    times = []
    for session in (1, 2):
        began = time.monotonic()
        boots = all_at_once(bed, "mboot", env(server) + "zeplogin --boot", 120, 1, last)
        faults += ["session %d boot %s" % (session, f) for f in failures(boots, stations)]
        users = initial_users(bed, server, 1, last)
        want_user = {w: "s%d" % (w + (session - 1) * N) for w in stations}
        faults += ["session %d: greetd on pc%02d for %s; its boot step said %s" % (
            session, w, users.get(w), boots.get(w, (0, ""))[1].strip().replace("\n", " | ")[-160:])
                   for w in stations if users.get(w) != want_user[w]]
        opened = all_at_once(bed, "mopen", pam(server, "open_session", "s$((W + %d))"
                                              % ((session - 1) * N)), 120, 1, last)
        faults += ["session %d open %s" % (session, f) for f in failures(opened, stations)]
        faults += ["session %d open: %s" % (session, f) for f in record_faults(
            logged_seen(bed, server, 30), {w: (want_user[w], session) for w in stations} | untouched,
            time.time())]
        closed = all_at_once(bed, "mclose", pam(server, "close_session", "s$((W + %d))"
                                                % ((session - 1) * N)), 120, 1, last)
        faults += ["session %d close %s" % (session, f) for f in failures(closed, stations)]
        faults += ["session %d close: %s" % (session, f) for f in record_faults(
            logged_seen(bed, server, 30), {w: None for w in stations} | untouched, time.time())]
        times.append(time.monotonic() - began)
    left = slots_left(bed, server, list(stations) + [N + w for w in stations])
    if left:
        faults.append("slots not blanked: %s" % left[:6])
    detail = "%d logins and %d logouts (%d workstations x 2 sessions); each session's boot, " \
             "open and close steps, 27 at once, in %s s" % (
                 2 * last, 2 * last, last, " and ".join("%.1f" % t for t in times))
    if faults:
        detail += "; %d fault(s): %s" % (len(faults), "; ".join(faults[:5]))
    return not faults, detail


def case_unreachable(bed, server):
    """With the server's answers to pc28 dropped (a blackhole route on the
    server for its address), the boot step ends within its bound (lookup_wait
    and 20 s) and the session hook within 4 s, each saying why; pc28 is back
    on the volume once the route goes."""
    trouble = setup(bed, server)
    if trouble:
        return False, trouble
    w = 28
    reset(bed, server)
    rc, out = class_login(bed, server, [w])
    if rc != 0:
        return False, "class login on pc01: exit %d %s" % (rc, out.strip())
    route = ["ip", "route", "add", "blackhole", ws_ip(w) + "/32"]
    subprocess.run(route, check=True, timeout=30)
    try:
        stamp = "echo t $(cut -d' ' -f1 /proc/uptime); "
        # Ended by force well before the bed stops waiting, so that a step that
        # never ends shows as one instead of stopping the guest's channel.
        rc, out = in_ws(bed, w, stamp + env(server) + "timeout -s KILL 90 zeplogin --boot; echo rc $?; "
                        + stamp + "timeout -s KILL 30 sh -c '" + pam(server, "open_session") +
                        "'; echo rc $?; " + stamp, 180)
    finally:
        subprocess.run(["ip", "route", "del", "blackhole", ws_ip(w) + "/32"], timeout=30)
    t = [float(x) for x in re.findall(r"^t ([\d.]+)$", out, re.M)]
    ms = [int(1000 * (b - a)) for a, b in zip(t, t[1:])]
    rcs = re.findall(r"^rc (\d+)$", out, re.M)
    said = [l for l in out.split("\n") if l.startswith("zeplogin:")]
    began = time.monotonic()
    back = in_ws(bed, w, "ls %s/%s >/dev/null" % (volume(w, server), AUTOLOG), 300)[0] == 0
    back_after = time.monotonic() - began
    if len(ms) != 2 or rcs != ["0", "0"]:
        return False, "exit codes %s after %s ms: %s" % (rcs, ms, out.strip().replace("\n", " | ")[-300:])
    detail = ("boot step %.1f s (bound %d s), session hook %.1f s (bound %d s), said: %s; volume "
              "back %s %.1f s after the route went" % (
                  ms[0] / 1000, BOOT_BOUND, ms[1] / 1000, PAM_BOUND, " | ".join(said) or "nothing",
                  "" if back else "NOT", back_after))
    # A second's grace for starting the program in the emulated guest.
    return ms[0] <= (BOOT_BOUND + 1) * 1000 and ms[1] <= (PAM_BOUND + 1) * 1000 and back, detail


CASES = [
    ("zeplogin trust of the request file", case_trust),
    ("zeplogin class login at boot", case_class_login),
    ("zeplogin one connection number twice", case_same_connection),
    ("zeplogin 54 logins and logouts", case_many_sessions),
    ("zeplogin boot with the server out of reach", case_unreachable),
]
