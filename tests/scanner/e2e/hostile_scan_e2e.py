#!/usr/bin/python3
"""End to end: the real program against a hostile scan server, beside our
scan-server simulator.

The hostile server (tests/scanner/scanserver/hostile_scanserver.py, written
apart from the program) sends random bytes, lying and negative lengths,
floods of unknown and of refused words, a flood of valid batches, batches
with NaN points, a clean close in the middle of a scan and silence. After
each fault the program must be up, the scan in the state the fault calls
for with its message, and Start must scan the sphere from the simulator.
The flood must stay within the scan's point limit (the setting
MaxScanPoints) in memory. A second run shows the program's own message
windows and presses their buttons by X input: a flood of refused words
opens one window at a time, each with the number of times its message came.

Usage: hostile_scan_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import re
import struct
import subprocess
import sys
import threading
import time

import scan_e2e_support as support

e2e = support.e2e
check = support.check

HERE = os.path.dirname(os.path.abspath(__file__))
HOSTILE = os.path.join(HERE, "..", "scanserver", "hostile_scanserver.py")
PYTHON = "/usr/bin/python3"
MAX_POINTS = 1000000
WATCHDOG = 3

# Fault, the state it ends in (None: 5 or 7, as the bytes make it), the text
# of its message (None: no message).
FAULTS = [
    ("random", None, None),
    ("lying-length", 7, "announcing"),
    ("negative-length", 7, "negative length (-5)"),
    ("negative-count", 7, "negative length (-1)"),
    ("unknown-words", 5, None),
    ("refused-words", 5, None),
    ("flood", 7, "The scan reached %d points, the most a scan may hold (setting MaxScanPoints)" % MAX_POINTS),
    ("nan", 5, None),
    ("close", 7, "The scan server closed the connection during the scan (1000 points received)"),
    ("silence", 7, "The scan server sent no points for %d seconds during the scan (0 points received)" % WATCHDOG),
]


def main():
    return support.main("wb_hostile_scan_e2e_", run)


def start_hostile(session, faults, log):
    process = subprocess.Popen([PYTHON, HOSTILE, "--faults", ",".join(faults), "--log", session.f(log)],
                               stdout=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline())


def start_simulator(session, simulator):
    open(session.f("sphere.stl"), "wb").write(e2e.binary_stl(e2e.sphere_facets(10.0, 48, 96)))
    process = subprocess.Popen([simulator, "--port", "0", "--mesh", session.f("sphere.stl"), "--fan-rays", "80",
                                "--line-step", "1.5", "--log", session.f("sim.log")], stdout=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline())


def write_settings(session):
    quorin = os.path.join(session.config, "quorin")
    os.makedirs(quorin, exist_ok=True)
    open(os.path.join(quorin, "registry.txt"), "w").write(
        "[SOFTWARE\\\\Quorin\\\\Scanner]\ni:MaxScanPoints=%d\ni:ScanWatchdogSeconds=%d\n" % (MAX_POINTS, WATCHDOG))


def result(path):
    """The scan-result file as a dict."""
    if not os.path.exists(path):
        return {}
    fields = {}
    for line in open(path, errors="replace").read().splitlines():
        name, _, value = line.partition(" ")
        fields[name] = value
    return fields


class MemoryWatch:
    """Samples the resident memory of the newest program process."""

    def __init__(self, executable):
        self.executable = executable
        self.samples = []
        self.running = True
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def rss(self):
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/exe" % pid) != os.path.realpath(self.executable):
                    continue
                for line in open("/proc/%s/status" % pid):
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) * 1024
            except OSError:
                continue
        return None

    def watch(self):
        while self.running:
            value = self.rss()
            if value is not None:
                self.samples.append((time.time(), value))
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join()


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    write_settings(session)
    sim, sim_port = start_simulator(session, simulator)
    hostile, port = start_hostile(session, [fault for fault, _, _ in FAULTS], "hostile.log")
    lines = ["wait-activation", "new-document", "add-scan-feature"]
    for fault, _, _ in FAULTS:
        lines += ["scan-server 127.0.0.1 %d" % port, "scan-start", "wait-scan-end 120000",
                  "scan-result " + f(fault + ".txt")]
        if fault == "nan":
            lines.append("tree-model-save %s Model 1" % f("nan.pta"))
        lines += ["scan-server 127.0.0.1 %d" % sim_port, "scan-start", "wait-scan-end 240000",
                  "scan-result " + f(fault + "-after.txt")]
    # The document is not kept.
    lines += ["answer no", "quit"]
    memory = MemoryWatch(session.executable)
    try:
        session.run_script(lines, timeout=1500)
    finally:
        memory.stop()
        hostile.terminate()
        hostile.wait()
        sim.terminate()
        sim.wait()
    session.check_script_ran()
    output = session.output

    for fault, state, text in FAULTS:
        got = result(f(fault + ".txt"))
        if state is None:
            check(got.get("state") in ("5", "7"), "%s: the scan ended (%r)" % (fault, got))
        else:
            check(got.get("state") == str(state), "%s: the scan ended in state %d (%r)" % (fault, state, got))
        if text:
            check(text in got.get("status", ""), "%s: the status says %r (%r)" % (fault, text, got.get("status")))
            check(re.search(r"^\w+: .*" + re.escape(text), output, re.M) is not None,
                  "%s: its message was shown" % fault)
        after = result(f(fault + "-after.txt"))
        check(after.get("state") == "5" and int(after.get("points", "0")) > 1000 and after.get("incomplete") == "0",
              "%s: Start scans the sphere again from the simulator (%r)" % (fault, after))

    closed = result(f("close.txt"))
    check(closed.get("incomplete") == "1" and closed.get("points") == "1000",
          "close: the points received are kept as an incomplete scan (%r)" % closed)
    flood = result(f("flood.txt"))
    check(flood.get("points") == str(MAX_POINTS), "flood: the scan holds its limit of points (%r)" % flood)
    nan = result(f("nan.txt"))
    check(nan.get("points") == "500", "nan: the 100 points that are no number were dropped (%r)" % nan)
    if check(os.path.exists(f("nan.pta")), "nan: the scan was saved as a point file"):
        data = open(f("nan.pta"), "rb").read()
        version, count = struct.unpack_from("<ii", data, 0)
        check(count == 500, "nan: the point file holds the 500 points (%d)" % count)

    # Unknown words are one line of the error log; refused words came as a
    # few messages, each with its count, together every word.
    logs = [os.path.join(session.config, "quorin", n) for n in os.listdir(os.path.join(session.config, "quorin"))
            if n.endswith(".log")]
    log = "".join(open(name, errors="replace").read() for name in logs)
    unknown = log.count("The scan server sent a word of unknown type 40")
    check(unknown == 1, "unknown words: one line in the error log (%d)" % unknown)
    check("protokol command (3)" not in output, "unknown words: no message names the framing's result 3")
    refused = re.findall(r"^\w+: Recieved unknown protokol command \(19\)[^\n]*\n(?:\s*\n)?(?:\((\d+) times\))?",
                         output, re.M)
    total = sum(int(n) if n else 1 for n in refused)
    check(total == 100000 and len(refused) < 200,
          "refused words: %d messages for %d words" % (len(refused), total))

    # Memory: the flood adds no more than its points allow, plus 200 MB.
    hostile_log = open(f("hostile.log")).read()
    begin = re.search(r"^connection \d+ fault flood begins", hostile_log, re.M)
    if check(memory.samples and begin is not None, "the program's memory was watched"):
        start = os.path.getmtime(f("refused-words-after.txt"))
        before = [v for t, v in memory.samples if t <= start]
        base = before[-1] if before else memory.samples[0][1]
        peak = max(v for _, v in memory.samples)
        allowed = MAX_POINTS * 200 + 200 * 2 ** 20
        check(peak - base < allowed, "flood: the memory grew by %d MB at most (%d MB allowed)" %
              ((peak - base) >> 20, allowed >> 20))

    run_by_hand(session, program, simulator)


def dialogs(text, caption="OK"):
    """The message windows the program showed: their text and the place of
    their button of that caption."""
    shown = []
    for part in re.split(r"command-script: \[ *\d+ ms\] ", text)[1:]:
        if not part.startswith("dialog shown"):
            continue
        button = re.search(r"; button %s (-?\d+) (-?\d+) (\d+) (\d+)" % caption, part)
        shown.append((part, tuple(int(v) for v in button.groups()) if button else None))
    return shown


def click(rect):
    left, top, width, height = rect
    subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(top + height // 2)])
    time.sleep(0.1)
    subprocess.run(["xdotool", "click", "1"])


def run_by_hand(session, program, simulator):
    """The program's own message windows, pressed by X input: the refused
    words' flood shows one window at a time."""
    f = session.f
    hostile, port = start_hostile(session, ["refused-words"], "hostile-by-hand.log")
    stderr_path = os.path.join(session.work, "stderr.txt")
    most_open = []

    def drive():
        pressed = 0
        end = time.time() + 240
        while time.time() < end and pressed < 50:
            text = open(stderr_path, errors="replace").read() if os.path.exists(stderr_path) else ""
            shown = dialogs(text)
            if len(shown) > pressed:
                # A window inside a window would be echoed before this one
                # is pressed.
                time.sleep(1.5)
                text = open(stderr_path, errors="replace").read()
                shown = dialogs(text)
                if os.path.exists(f("by-hand.txt")):
                    # The question whether to keep the document: No.
                    no = dialogs(text, "No")[pressed][1]
                    if no:
                        click(no)
                    return
                most_open.append(len(shown) - pressed)
                if shown[pressed][1] is None:
                    return
                click(shown[pressed][1])
                pressed += 1
            time.sleep(0.2)

    driver = threading.Thread(target=drive, daemon=True)
    driver.start()
    try:
        session.run_script(["wait-activation", "new-document", "add-scan-feature", "dialogs-by-hand",
                            "scan-server 127.0.0.1 %d" % port, "scan-start", "wait-scan-end 200000",
                            "scan-result " + f("by-hand.txt"), "quit"], timeout=300)
    finally:
        hostile.terminate()
        hostile.wait()
    driver.join(10)
    session.check_script_ran()
    shown = [text for text, _ in dialogs(session.output) if "protokol command (19)" in text]
    check(shown and max(most_open or [0]) == 1, "by hand: one message window at a time (%r)" % most_open)
    counts = [int(m.group(1)) if m else 1 for m in (re.search(r"\((\d+) times\)", text) for text in shown)]
    check(sum(counts) == 100000, "by hand: the windows counted every refused word (%r)" % counts)
    check(result(f("by-hand.txt")).get("state") == "5", "by hand: the scan after the flood finished")


if __name__ == "__main__":
    sys.exit(main())
