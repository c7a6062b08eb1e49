#!/usr/bin/python3
"""A hostile scan server: written apart from the workbench and from our
simulator, it speaks just enough of the scan-server protocol to be taken for
a scan server, and then does to each connection what a broken or malicious
one would.

Each connection, in the order they arrive, gets the next fault of --faults;
connections beyond the list are closed at once. Every connection first gets
the scanner information (type 25, version 3.4.4) and, when it polls for the
calibration, the answer "File not found" (which the client ignores). The
fault starts once the client's start script has arrived:

  random           256 KiB of seeded random bytes, then silence
  lying-length     a point batch announcing 0x7FFFFFF0 points
  negative-length  a server error text of length -5
  negative-count   a basic point batch announcing -1 points
  unknown-words    100,000 words of type 40, then a small scan and its end
  refused-words    100,000 words of type 19 (a client's message), then a
                   small scan and its end
  flood            valid point batches of 20,000 points each for as long as
                   the client reads them
  nan              batches whose points are partly NaN or infinite, then the
                   scan's end
  close            two batches of 500 points, then a clean close
  silence          nothing at all

Usage: hostile_scanserver.py --faults F1,F2,... [--port N] [--log FILE]
                              [--seed N]
The port (0: a free one) is printed as the first line.
"""

import argparse
import random
import socket
import struct
import sys
import threading
import time

FAULTS = ("random", "lying-length", "negative-length", "negative-count", "unknown-words", "refused-words",
          "flood", "nan", "close", "silence")


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1) if path else None
        self.lock = threading.Lock()

    def __call__(self, text):
        if self.file:
            with self.lock:
                self.file.write(text + "\n")


def scanner_information():
    version = b"3.4.4".ljust(20, b"\0")
    limits = (10.0, 6000.0, 10.0, -1000.0, -60.0, -30.0, 1000.0, 60.0, 30.0)
    return struct.pack("<IB3xi9fi", 25, 0, 3, *limits, 1000) + version


def text_message(kind, text):
    data = text.encode("latin-1")
    return struct.pack("<Ii", kind, len(data)) + data


def batch(points, counter=0, step=1, progress=50.0):
    """A point batch of type 26; points are (x, y, z) with quality 30."""
    head = struct.pack("<Ifi4xiB3f3f", 26, progress, len(points), len(points), 0, 0.5, -3.0, 0.0, 0.0, 0.0, 250.0)
    head += struct.pack("<HH5x", counter, step)
    body = b"".join(struct.pack("<3fHBx", x, y, z, 30, 3) for x, y, z in points)
    return head + body


def finished():
    return struct.pack("<I4xff4x3ff12x", 28, 1.0, 2.0, 0.0, 0.0, 0.0, 0.5)


def sphere_points(count, offset=0):
    points = []
    for i in range(count):
        k = i + offset
        points.append((10.0 * ((k * 7919) % 1000) / 1000.0, 5.0 + (k % 97) / 10.0, 3.0 + (k % 13)))
    return points


class Connection:
    def __init__(self, sock, number, fault, log, seed):
        self.sock, self.number, self.fault, self.log = sock, number, fault, log
        self.rng = random.Random(seed + number)
        self.send_lock = threading.Lock()
        self.script = threading.Event()
        self.closed = threading.Event()
        self.stops = 0

    def send(self, data):
        with self.send_lock:
            self.sock.sendall(data)

    def reader(self):
        """Reads the client's messages: start scripts, polls, stops."""
        buffer = b""
        try:
            while True:
                part = self.sock.recv(65536)
                if not part:
                    break
                buffer += part
                while len(buffer) >= 4:
                    kind = buffer[0] & 127
                    if kind == 5:
                        if len(buffer) < 8:
                            break
                        (length,) = struct.unpack_from("<i", buffer, 4)
                        if len(buffer) < 8 + length:
                            break
                        text = buffer[8:8 + length].decode("latin-1")
                        buffer = buffer[8 + length:]
                        self.log("connection %d received script of %d bytes: %s" %
                                 (self.number, length, text.splitlines()[1:2]))
                        self.script.set()
                    elif kind == 19:
                        if len(buffer) < 5:
                            break
                        buffer = buffer[5:]
                        self.send(text_message(20, "File not found: Calibration.xml"))
                    elif kind == 7:
                        buffer = buffer[4:]
                        self.stops += 1
                        self.log("connection %d received stop" % self.number)
                    else:
                        self.log("connection %d received unknown type %d" % (self.number, kind))
                        buffer = buffer[4:]
        except OSError:
            pass
        self.log("connection %d closed by the client" % self.number)
        self.closed.set()

    def run(self):
        threading.Thread(target=self.reader, daemon=True).start()
        try:
            self.send(scanner_information())
            if not self.script.wait(60):
                self.log("connection %d: no start script" % self.number)
                return
            self.log("connection %d fault %s begins" % (self.number, self.fault))
            getattr(self, "fault_" + self.fault.replace("-", "_"))()
            self.log("connection %d fault %s sent" % (self.number, self.fault))
            # Whatever was sent, the connection stays until the client ends it.
            self.closed.wait(300)
        except OSError as e:
            self.log("connection %d ended: %s" % (self.number, e))
        finally:
            try:
                self.sock.close()
            except OSError:
                pass

    def small_scan(self):
        for i in range(3):
            self.send(batch(sphere_points(200, 200 * i), counter=i))
        self.send(finished())

    def fault_random(self):
        self.send(bytes(self.rng.getrandbits(8) for _ in range(256 * 1024)))

    def fault_lying_length(self):
        self.send(struct.pack("<Ifi4xi", 26, 10.0, 0, 0x7FFFFFF0) + bytes(34) + bytes(4096))

    def fault_negative_length(self):
        self.send(struct.pack("<Ii", 21, -5) + b"Laser broken")

    def fault_negative_count(self):
        self.send(struct.pack("<Ifi4xi", 4, 10.0, 0, -1) + bytes(25))

    def fault_unknown_words(self):
        self.send(struct.pack("<I", 40) * 100000)
        self.small_scan()

    def fault_refused_words(self):
        self.send(struct.pack("<IB", 19, 0) * 100000)
        self.small_scan()

    def fault_flood(self):
        data = batch(sphere_points(20000))
        end = time.time() + 240
        sent = 0
        while not self.closed.is_set() and time.time() < end:
            self.send(data)
            sent += 20000
        self.log("connection %d flooded %d points" % (self.number, sent))

    def fault_nan(self):
        nan, inf = float("nan"), float("inf")
        points = sphere_points(300)
        for i in range(0, 300, 3):
            x, y, z = points[i]
            points[i] = ((nan, y, z), (x, inf, z), (x, y, -inf))[(i // 3) % 3]
        self.send(batch(points))
        self.send(batch(sphere_points(300, 300), counter=1))
        self.send(finished())

    def fault_close(self):
        self.send(batch(sphere_points(500)))
        self.send(batch(sphere_points(500, 500), counter=1))
        time.sleep(0.5)
        self.sock.shutdown(socket.SHUT_WR)

    def fault_silence(self):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--faults", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log", default="")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    faults = [f for f in options.faults.split(",") if f]
    for fault in faults:
        if fault not in FAULTS:
            parser.error("unknown fault " + fault)
    log = Log(options.log)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", options.port))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    number = 0
    while True:
        sock, _ = listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if number >= len(faults):
            log("connection %d beyond the faults: closed" % number)
            sock.close()
            number += 1
            continue
        log("connection %d accepted for %s" % (number, faults[number]))
        connection = Connection(sock, number, faults[number], log, options.seed)
        threading.Thread(target=connection.run, daemon=True).start()
        number += 1


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
