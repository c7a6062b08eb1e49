#!/usr/bin/python3
"""An FTP server that fails the way a bad network day makes one fail:
Debian's pyftpdlib serving a folder to one user, with one fault of --mode:

  stall       the data connection stops after 256 KiB: an upload is no
              longer read, a download no longer sent (the server itself
              never gives up)
  full        an upload is refused with 552 once it passes 1 MiB, as by a
              full disk or a used-up quota
  drop        the connections are cut after 512 KiB of an upload, without
              a reply
  lying-list  a listing that puts names of other folders before the real
              ones

Usage: hostile_ftp.py --port N --root DIR --user U --password P --mode M
"""

import argparse
import logging
import socket
import struct

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

STALL_AFTER = 256 * 1024
FULL_AFTER = 1024 * 1024
DROP_AFTER = 512 * 1024
LIES = [
    "-rw-r--r-- 1 lab lab 7 Jan 01 12:00 zz/../../etc/passwd",
    "-rw-r--r-- 1 lab lab 7 Jan 01 12:00 zz\\..\\boot.ini",
    "-rw-r--r-- 1 lab lab 7 Jan 01 12:00 zz..-Manufacturer.zip",
]


class HostileDTP(DTPHandler):
    mode = ""
    # The client's limits must end a stalled transfer, not the server's.
    timeout = 0

    def readable(self):
        if self.mode == "stall" and self.receive and self.tot_bytes_received >= STALL_AFTER:
            return False
        return DTPHandler.readable(self)

    def writable(self):
        if self.mode == "stall" and not self.receive and self.tot_bytes_sent >= STALL_AFTER:
            return False
        return DTPHandler.writable(self)

    def handle_read(self):
        DTPHandler.handle_read(self)
        if self._closed or not self.receive:
            return
        if self.mode == "full" and self.tot_bytes_received > FULL_AFTER:
            self._resp = ("552 Disk full: the quota of this account is used up.", logging.warning)
            self.close()
        elif self.mode == "drop" and self.tot_bytes_received > DROP_AFTER:
            command = self.cmd_channel
            self._resp = ()
            # A reset, as a broken line gives.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()
            command.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            command.close()

    handle_read_event = handle_read


class HostileFTP(FTPHandler):
    dtp_handler = HostileDTP
    use_sendfile = False
    mode = ""

    def ftp_LIST(self, path):
        if self.mode != "lying-list":
            return FTPHandler.ftp_LIST(self, path)
        try:
            listing = sorted(self.run_as_current_user(self.fs.listdir, path)) if self.fs.isdir(path) else []
            lines = b"".join(self.fs.format_list(path, listing))
        except OSError as err:
            self.respond("550 %s." % err)
            return None
        data = "".join(line + "\r\n" for line in LIES).encode() + lines
        self.push_dtp_data(data, isproducer=False, cmd="LIST")
        return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mode", required=True, choices=("stall", "full", "drop", "lying-list"))
    options = parser.parse_args()
    logging.basicConfig(level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.root, perm="elradfmwMT")
    HostileFTP.authorizer = authorizer
    HostileFTP.mode = options.mode
    HostileDTP.mode = options.mode
    server = FTPServer(("127.0.0.1", options.port), HostileFTP)
    server.serve_forever()


if __name__ == "__main__":
    main()
