"""What the end-to-end tests that scan share: a work folder kept only when a
check failed, a copy of the program folder, our scan-server simulator over a
sphere and the calibration it sends, and a run of the program with a command
script.
"""

import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
import workbench_e2e as e2e  # noqa: E402  (the picture and fixture helpers)

check = e2e.check


def main(prefix, run):
    """Runs run(program, simulator, work) on the command line's two programs."""
    program, simulator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        run(program, simulator, work)
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


class Session:
    """A copy of the program folder below Work, the folders the program needs,
    and a files folder whose names f() gives."""

    def __init__(self, program, work):
        self.work = work
        self.folder = os.path.join(work, "program")
        shutil.copytree(os.path.dirname(program), self.folder,
                        ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
        self.executable = os.path.join(self.folder, os.path.basename(program))
        self.config, self.runtime, self.files = (os.path.join(work, n) for n in ("config", "runtime", "files"))
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.files)
        self.output = ""
        self.returncode = None

    def f(self, name):
        return os.path.join(self.files, name)

    def start_simulator(self, simulator):
        """The simulator over a sphere of radius 10, logging to sim.log; answers
        the process and its port."""
        open(self.f("sphere.stl"), "wb").write(e2e.binary_stl(e2e.sphere_facets(10.0, 48, 96)))
        sim = subprocess.Popen([simulator, "--port", "0", "--mesh", self.f("sphere.stl"), "--log", self.f("sim.log")],
                               stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
        return sim, int(sim.stdout.readline())

    def scan_with_simulator(self, simulator, script):
        """Runs the program with the command script that Script(port) gives,
        against the simulator on that port; the simulator ends with it."""
        sim, port = self.start_simulator(simulator)
        try:
            self.run_script(["wait-activation", "new-document", "add-scan-feature"] + script(port))
        finally:
            sim.terminate()
            sim.wait()

    def run_script(self, lines, timeout=240, options=(), drive=None):
        """Runs the program (with the command-line Options) with the command
        script Lines, for at most Timeout seconds; its output is kept. Drive,
        when given, is called with the running process (real X input while
        the script waits for a file)."""
        open(self.f("script.txt"), "w").write("\n".join(lines + [""]))
        environment = dict(os.environ)
        environment.update({"XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": self.runtime, "HOME": self.work,
                            "QT_QPA_PLATFORM": "xcb", "WB_PROGRAM_DIR": self.folder + "/"})
        stderr_path = os.path.join(self.work, "stderr.txt")
        with open(stderr_path, "w") as err:
            # The scanning edition is the program's default; these runs want the plain workbench unless told.
            options = list(options) if "--edition" in options else ["--edition", "0"] + list(options)
            process = subprocess.Popen([self.executable] + options + ["--command-script", self.f("script.txt")],
                                       cwd=self.work, env=environment, stdout=err, stderr=err)
            try:
                if drive is not None:
                    drive(process)
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                check(False, "the program ended after the script")
        self.returncode = process.returncode
        self.output = open(stderr_path, errors="replace").read()

    def keep_pictures(self, prefix, names):
        shots = os.environ.get("WB_SCREENSHOT_DIR")
        if shots:
            for name in names:
                if os.path.exists(self.f(name)):
                    shutil.copy(self.f(name), os.path.join(shots, prefix + name))

    def check_script_ran(self):
        sys.stdout.write(self.output)
        check(self.returncode == 0, "the program exited with 0 (got %s)" % self.returncode)
        check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", self.output) is not None,
              "every command of the script succeeded")

    def simulator_log(self):
        return open(self.f("sim.log")).read() if os.path.exists(self.f("sim.log")) else ""


def fetch_calibration(port, path):
    """The calibration the simulator sends, as the scan form asks for it."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=60)

    def exactly(n):
        data = b""
        while len(data) < n:
            part = sock.recv(n - len(data))
            if not part:
                raise IOError("connection closed")
            data += part
        return data

    exactly(4 + {22: 44, 25: 68}[sock.recv(1, socket.MSG_PEEK)[0] & 127])
    sock.sendall(struct.pack("<IB", 19, 0))
    exactly(4)
    (length,) = struct.unpack("<i", exactly(4))
    open(path, "wb").write(exactly(length))
    sock.close()
