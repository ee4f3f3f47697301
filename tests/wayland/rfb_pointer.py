# SPDX-License-Identifier: GPL-3.0-or-later
"""A pointer for a headless compositor: the smallest VNC (RFB 3.8) client that moves and
clicks through wayvnc, which hands the events to the compositor as a virtual pointer."""
import socket
import struct
import time


class RfbPointer:
    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        version = self._read(12)
        if not version.startswith(b"RFB "):
            raise RuntimeError(f"not a VNC server: {version!r}")
        self.sock.sendall(b"RFB 003.008\n")
        count = self._read(1)[0]
        if count == 0:
            raise RuntimeError("VNC server refused the connection")
        if 1 not in self._read(count):
            raise RuntimeError("VNC server wants authentication")
        self.sock.sendall(b"\x01")
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise RuntimeError("VNC security handshake failed")
        self.sock.sendall(b"\x01")  # shared
        self.width, self.height = struct.unpack(">HH", self._read(4))
        self._read(16)
        self._read(struct.unpack(">I", self._read(4))[0])
        self.buttons = 0

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("VNC server closed the connection")
            data += chunk
        return data

    def move(self, x, y):
        self.x, self.y = x, y
        self.sock.sendall(struct.pack(">BBHH", 5, self.buttons, x, y))
        time.sleep(0.05)

    def click(self, x, y):
        self.move(x, y)
        self.buttons = 1
        self.move(x, y)
        self.buttons = 0
        self.move(x, y)

    def close(self):
        self.sock.close()
