#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# cardsim's Telnet COM port lines against peers no one here wrote:
#   comport-peers.py CARDSIM pyserial   pyserial's rfc2217:// client sets the line's rate and reads
#                                       a card's clock; at another rate the card stays silent
#   comport-peers.py CARDSIM remote     in a network namespace made here, a connection to the
#                                       line from an address other than loopback is refused
# Exits 77 (CTest: skipped) when what a case needs is missing (pyserial; root and ip(8)).
import datetime
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
IAC, DO, WILL, SB, SE = 255, 253, 251, 250, 240
COM_PORT_OPTION = 44


def crc16(data):
    # CRC-16/CCITT-FALSE, as the cards' frames carry it.
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def frame(address, command, sequence, payload=b""):
    body = bytes([address, command, sequence]) + struct.pack("<H", len(payload)) + payload
    return b"\xa5" + body + struct.pack("<H", crc16(body))


class Cardsim:
    def __init__(self, program, args, prefix=()):
        self.folder = tempfile.mkdtemp(prefix="kt-comport-peers-")
        self.ports = os.path.join(self.folder, "ports")
        self.log = open(os.path.join(self.folder, "cardsim.log"), "w+")
        cmd = list(prefix) + [program, "--transport", "rfc2217", "--ports", self.ports] + args
        self.process = subprocess.Popen(cmd, stdout=self.log, stderr=subprocess.STDOUT)
        if not self.wait_for("ready", 15):
            raise SystemExit("FAILED: cardsim did not get ready:\n" + self.text())

    def text(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def wait_for(self, needle, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if needle in self.text():
                return True
            if self.process.poll() is not None:
                return needle in self.text()
            time.sleep(0.05)
        return False

    def entry(self, port="COM1"):
        with open(os.path.join(self.ports, "rfc2217-" + port)) as f:
            url = f.readline().strip()
        host_port = url[len("rfc2217://"):].split("#")[0]
        host, port_text = host_port.split(":")
        return host, int(port_text)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def read_answer(port, length):
    data = b""
    end = time.monotonic() + 3
    while len(data) < length and time.monotonic() < end:
        data += port.read(length - len(data))
    return data


def case_pyserial(program):
    try:
        import serial
    except ImportError:
        print("skipped: no pyserial (Debian's python3-serial)")
        return SKIP
    sim = Cardsim(program, ["--card", "COM1:address=2,baud=9600"])
    try:
        host, port = sim.entry()
        link = serial.serial_for_url("rfc2217://%s:%d" % (host, port), baudrate=9600, timeout=0.5)
        check(sim.wait_for("line COM1 set to 9600 8N1"), "pyserial sets the line to 9600 8N1")
        link.write(frame(2, 0x01, 7))
        answer = read_answer(link, 6 + 8 + 2)
        check(len(answer) == 16, "the card at 9600 answers pyserial's clock read (%d bytes)" % len(answer))
        if len(answer) == 16:
            check(answer[:6] == bytes([0xA5, 2, 0x81, 7, 8, 0]), "the answer is the card's, to that request")
            check(struct.unpack("<H", answer[14:16])[0] == crc16(answer[1:14]), "its checksum holds")
            y, mo, d, h, mi, s = answer[6:12]
            ms = struct.unpack("<H", answer[12:14])[0]
            clock = datetime.datetime(2000 + y, mo, d, h, mi, s, ms * 1000)
            off = abs((clock - datetime.datetime.now()).total_seconds())
            check(off < 60, "the card's clock %s is the host's time (%.1f s off)" % (clock, off))
        link.baudrate = 19200
        check(sim.wait_for("line COM1 set to 19200 8N1"), "pyserial moves the line to 19200")
        link.reset_input_buffer()
        link.write(frame(2, 0x01, 8))
        check(read_answer(link, 16) == b"", "the card at 9600 does not answer at 19200")
        check(sim.wait_for("ignored (line at 19200 baud, card at 9600)"), "cardsim says why")
        link.close()
        check(sim.wait_for("line COM1 closed by"), "pyserial's close ends the connection")
    finally:
        sim.close()
    return 1 if failures else 0


def case_remote(program):
    if os.geteuid() != 0 or shutil.which("ip") is None:
        print("skipped: network namespaces need root and ip(8)")
        return SKIP
    ns = "kt-comport-%d" % os.getpid()
    inside = ["ip", "netns", "exec", ns]
    if subprocess.call(["ip", "netns", "add", ns]) != 0:
        print("skipped: cannot make a network namespace")
        return SKIP
    sim = None
    try:
        # A veth pair with both ends in the namespace gives it an address other than loopback.
        for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "add", "kt0", "type", "veth", "peer", "name", "kt1"],
                    ["ip", "addr", "add", "198.18.0.1/24", "dev", "kt0"], ["ip", "link", "set", "kt0", "up"],
                    ["ip", "link", "set", "kt1", "up"]):
            if subprocess.call(inside + cmd) != 0:
                raise SystemExit("FAILED: could not set up the namespace: %s" % " ".join(cmd))
        sim = Cardsim(program, ["--card", "COM1:address=0,baud=38400"], prefix=inside)
        _, port = sim.entry()
        # Clients in the namespace: (name, source address or None, target address).
        probe = r'''
import socket, sys
source, target, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = socket.socket()
s.settimeout(3)
if source != "-":
    s.bind((source, 0))
try:
    s.connect((target, port))
except ConnectionRefusedError:
    print("refused"); sys.exit(0)
s.sendall(bytes([255, 251, 44, 255, 250, 44, 1, 0, 0, 150, 0, 255, 240]))
got = b""
try:
    while True:
        chunk = s.recv(64)
        if not chunk:
            break
        got += chunk
        if bytes([255, 253, 44]) in got:
            break
except (ConnectionResetError, socket.timeout):
    pass
print("served" if bytes([255, 253, 44]) in got else "closed")
'''
        def run(source, target):
            out = subprocess.run(inside + [sys.executable, "-c", probe, source, target, str(port)],
                                 capture_output=True, text=True, timeout=30)
            return out.stdout.strip() or out.stderr.strip()

        check(run("-", "127.0.0.1") == "served", "a client on loopback is served (the probe works)")
        time.sleep(0.2)  # its connection is closed; the line is free again
        check(run("-", "198.18.0.1") == "refused", "a connection to the namespace's other address is refused")
        answer = run("198.18.0.1", "127.0.0.1")
        check(answer in ("refused", "closed"), "a connection from 198.18.0.1 is not served (%s)" % answer)
        if answer == "closed":
            check(sim.wait_for("refused a connection from 198.18.0.1"), "cardsim says it refused it")
    finally:
        if sim:
            sim.close()
        subprocess.call(["ip", "netns", "delete", ns])
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in ("pyserial", "remote"):
        raise SystemExit("usage: comport-peers.py CARDSIM pyserial|remote")
    status = {"pyserial": case_pyserial, "remote": case_remote}[sys.argv[2]](sys.argv[1])
    sys.exit(status)
