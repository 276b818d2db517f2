#!/usr/bin/env python3
"""The network test bed, run inside network, mount and PID namespaces of its
own (see ./run): a bridge with one tap per workstation guest, an NFS and an
SMB server on the bridge's address, and workstation guests booted with qemu
(software emulation) that run the cases. Ending this process ends every
process of the namespace."""

import base64
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = "10.77.0.1"
GUESTS = 3
BOOT_SECONDS = 180


class Bed:
    def __init__(self, work, kernel, initrd, lease):
        self.work = work
        self.kernel = kernel
        self.initrd = initrd
        self.lease = lease
        self.procs = []
        self.guests = []

    def sh(self, *cmd, check=True, timeout=60, **kw):
        return subprocess.run(cmd, check=check, timeout=timeout, **kw)

    def network(self):
        self.sh("ip", "link", "set", "lo", "up")
        self.sh("ip", "link", "add", "zepbr", "type", "bridge")
        self.sh("ip", "addr", "add", SERVER + "/24", "dev", "zepbr")
        self.sh("ip", "link", "set", "zepbr", "up")
        for n in range(1, GUESTS + 1):
            tap = "zeptap%d" % n
            self.sh("ip", "tuntap", "add", tap, "mode", "tap")
            self.sh("ip", "link", "set", tap, "master", "zepbr", "up")

    def fill(self, template, target, **values):
        text = open(os.path.join(HERE, template)).read()
        for key, value in values.items():
            text = text.replace("@%s@" % key, str(value))
        with open(target, "w") as out:
            out.write(text)

    def start(self, name, cmd, log):
        out = open(os.path.join(self.work, log), "ab")
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                start_new_session=True)
        self.procs.append((name, proc))
        return proc

    def nfs_server(self):
        for d in ("nfs", "recovery", "ganesha-run"):
            os.makedirs(os.path.join(self.work, d), exist_ok=True)
        conf = os.path.join(self.work, "ganesha.conf")
        self.fill("ganesha.conf", conf, DIR=self.work, LEASE=self.lease, ADDR=SERVER)
        # ganesha keeps its state under /var/lib/nfs/ganesha and /run/ganesha:
        # private to this mount namespace.
        for d in ("/var/lib/nfs/ganesha", "/run/ganesha"):
            os.makedirs(d, exist_ok=True)
            self.sh("mount", "-t", "tmpfs", "tmpfs", d)
        self.start("ganesha", ["ganesha.nfsd", "-F", "-f", conf, "-L", "/dev/stdout",
                               "-p", os.path.join(self.work, "ganesha-run", "pid")], "ganesha.log")

    def smb_server(self):
        samba = os.path.join(self.work, "samba")
        for d in ("private", "lock", "state", "cache", "run", "ncalrpc", "bind-dns"):
            os.makedirs(os.path.join(samba, d), exist_ok=True)
        os.makedirs(os.path.join(self.work, "smb"), exist_ok=True)
        conf = os.path.join(self.work, "smb.conf")
        self.fill("smb.conf", conf, DIR=self.work, ADDR=SERVER)
        self.sh("smbpasswd", "-c", conf, "-s", "-a", "root", input=b"zepbed\nzepbed\n",
                stdout=subprocess.DEVNULL)
        self.start("smbd", ["smbd", "--foreground", "--no-process-group", "-s", conf,
                            "--debug-stdout", "-d", os.environ.get("ZEP_BED_SMB_LOG", "1")], "smbd.log")

    def stop_smb_server(self):
        """Ends smbd and every connection's process of it at once, as a
        server that goes down does (its process group: it was started in
        a session of its own)."""
        for name, proc in self.procs:
            if name == "smbd" and proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        self.procs = [(name, proc) for name, proc in self.procs if name != "smbd"]

    def wait_port(self, port, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                socket.create_connection((SERVER, port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.2)
        return False

    def boot(self, nfsvers="4.1"):
        self.guests = []
        for n in range(1, GUESTS + 1):
            self.guests.append(Guest(self, n, nfsvers))
        ok = True
        for g in self.guests:
            ok = g.wait_ready() and ok
        return ok

    def reboot(self, index):
        """Boots workstation `index` again after it was killed."""
        old = self.guests[index]
        old.kill()
        self.guests[index] = Guest(self, old.n, old.nfsvers)
        return self.guests[index].wait_ready()

    def halt(self):
        for g in self.guests:
            g.kill()
        self.guests = []

    def stop(self):
        self.halt()
        for _, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for _, proc in self.procs:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()


class Guest:
    """One workstation: a qemu process and its command port."""

    def __init__(self, bed, n, nfsvers):
        self.bed = bed
        self.n = n
        self.nfsvers = nfsvers
        self.ip = "10.77.0.%d" % (10 + n)
        self.sock_path = os.path.join(bed.work, "guest%d.sock" % n)
        self.log = os.path.join(bed.work, "guest%d.log" % n)
        if os.path.exists(self.sock_path):
            os.unlink(self.sock_path)
        cmdline = ("console=hvc0 quiet panic=-1 rdinit=/init zep.ip=%s zep.server=%s "
                   "zep.nfsvers=%s zep.conn=%d" % (self.ip, SERVER, nfsvers, n))
        cmd = ["qemu-system-x86_64", "-machine", "pc,accel=tcg", "-cpu", "max", "-m", "256",
               "-smp", "1", "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
               "-kernel", bed.kernel, "-initrd", bed.initrd, "-append", cmdline,
               "-device", "virtio-serial-pci",
               "-chardev", "file,id=log,path=" + self.log,
               "-device", "virtconsole,chardev=log",
               "-chardev", "socket,id=cmd,path=%s,server=on,wait=off" % self.sock_path,
               "-device", "virtserialport,chardev=cmd,name=zep.cmd",
               "-netdev", "tap,id=net,ifname=zeptap%d,script=no,downscript=no" % n,
               "-device", "virtio-net-pci,netdev=net,mac=52:54:00:77:00:%02x" % n]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL,
                                     stdout=open(self.log + ".qemu", "wb"), stderr=subprocess.STDOUT)
        self.sock = None
        self.buffer = b""
        self.lock = threading.Lock()

    def connect(self, deadline):
        while time.monotonic() < deadline:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(self.sock_path)
                self.sock = s
                return True
            except OSError:
                time.sleep(0.2)
        return False

    def read_line(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                raise TimeoutError
            if not chunk:
                raise TimeoutError
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode(errors="replace")

    def wait_ready(self):
        deadline = time.monotonic() + BOOT_SECONDS
        if not self.connect(deadline):
            return False
        try:
            while True:
                line = self.read_line(deadline)
                if line.startswith("@@ready"):
                    return True
        except TimeoutError:
            return False

    def run(self, command, timeout=120):
        """Runs one shell line in the guest: (exit code, output); 124 on time-out."""
        with self.lock:
            self.sock.sendall(command.replace("\n", " ").encode() + b"\n")
            deadline = time.monotonic() + timeout
            out = []
            try:
                while True:
                    line = self.read_line(deadline)
                    if line.startswith("@@rc="):
                        return int(line[5:]), "\n".join(out)
                    out.append(line)
            except TimeoutError:
                return 124, "\n".join(out) + "\n(timed out after %d s)" % timeout

    def put(self, path, data):
        encoded = base64.b64encode(data if isinstance(data, bytes) else data.encode()).decode()
        rc, out = self.run("echo %s | base64 -d > %s" % (encoded, path))
        if rc != 0:
            raise RuntimeError("put %s on guest %d: %s" % (path, self.n, out))

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def together(guests, commands, timeout=600):
    """Runs commands[i] on guests[i] at the same time; their results in order."""
    results = [None] * len(guests)

    def one(i):
        results[i] = guests[i].run(commands[i], timeout)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(len(guests))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def main():
    work, kernel, initrd = sys.argv[1:4]
    lease = int(os.environ.get("ZEP_BED_LEASE", "10"))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(130))
    sys.path.insert(0, HERE)
    import cases

    bed = Bed(work, kernel, initrd, lease)
    passed = failed = 0
    try:
        bed.network()
        bed.nfs_server()
        bed.smb_server()
        if not bed.wait_port(2049, 60) or not bed.wait_port(445, 60):
            print("FAIL servers: NFS or SMB server not listening within 60 s (see %s)" % work)
            print("0 passed, 1 failed")
            return 1
        for name, ok, detail in cases.run_all(bed):
            print("%s %s: %s" % ("PASS" if ok else "FAIL", name, detail), flush=True)
            if ok:
                passed += 1
            else:
                failed += 1
    finally:
        bed.stop()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
