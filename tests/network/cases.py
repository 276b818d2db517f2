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


CASES = [
    ("volume mounted", case_mounted),
]


def run_all(bed):
    if not bed.boot():
        yield "boot", False, "a workstation did not come up within the boot time (see guest*.log)"
        return
    yield "boot", True, "%d workstations up" % len(bed.guests)
    for name in ("nfs", "smb"):
        server = Server(bed, name)
        prepare(bed, server)
        for title, case in CASES:
            start = time.monotonic()
            try:
                ok, detail = case(bed, server)
            except Exception as e:  # a case that breaks is a failed case
                ok, detail = False, "%s: %s" % (type(e).__name__, e)
            yield "%s %s" % (name, title), ok, "%s (%.1f s)" % (detail, time.monotonic() - start)
