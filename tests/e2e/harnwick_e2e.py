#!/usr/bin/env python3
"""The built program as a person meets it: copied into a folder of its own beside report.xml,
started from elsewhere under a virtual X server of its own, and driven by real key presses and
mouse clicks (xdotool). Widget texts cannot be read from outside, so what the window shows is
judged from screenshots (ImageMagick's import).

    harnwick_e2e.py send PROGRAM       Report page, "&Report", "Yes"; the reply is shown; Escape
    harnwick_e2e.py details PROGRAM    Details page: a right click on a key shows its text and
                                       brings no menu; what's-this help on Shift+F1
    harnwick_e2e.py no-report PROGRAM  no report.xml: the box is answered with Return
    harnwick_e2e.py columns PROGRAM    Stack and Modules pages: a title dragged aside stays in
                                       place; a border dragged still widens its column
    harnwick_e2e.py anchor PROGRAM     Details page: a link to an anchor in a key's text is
                                       followed; the same key clicked again keeps the place

Needs Xvfb, xdotool and ImageMagick (scripts/setup installs them). Exits 0 when the scenario
held, 1 with the reason otherwise; every process it started is ended either way.
"""

import argparse
import http.server
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree

DIALOG_TITLE = r"^Torvink\.Exception$"
CONFIRMATION_TITLE = r"^Report bug$"
NO_REPORT_TITLE = r"^No report\.xml$"

# What the program's environment names as its language; the locale element must carry it.
PROGRAM_LANG = "pt_BR.UTF-8"

# The reply paints a block in this colour. Nothing else on the dialog has it, so its pixels in
# a screenshot prove that the reply itself is on the screen, rendered, not just received.
REPLY_COLOUR = (0xFF, 0x00, 0xFF)
REPLY_BODY = (
    "<html><body><h1>Report received</h1>"
    + '<div style="background-color:#ff00ff">'
    + "".join("<p>Ticket E2E-%d has been filed for this failure.</p>" % i for i in range(40))
    + "</div></body></html>"
).encode("ascii")
# The Report page's visible part is about 570 by 185 pixels; the block covers most of it.
REPLY_PIXELS_AT_LEAST = 5000

# A key's text paints a block in this colour, found nowhere else on the dialog.
KEY_COLOUR = (0x00, 0xFF, 0x00)
KEY_PIXELS_AT_LEAST = 2000
WHITE = (0xFF, 0xFF, 0xFF)


class Failure(Exception):
    pass


def log(text):
    print("e2e: " + text, flush=True)


def wait_until(what, timeout, probe, interval=0.1):
    """Calls probe until it gives something true and returns that, or fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(interval)


class XServer:
    """Xvfb on a display number it picks itself (-displayfd), so parallel runs cannot clash."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "xvfb.log")
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log_file:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log_file,
                stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise Failure("Xvfb gave no display number; see " + self.log_path)
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb ended at start; see " + self.log_path)
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("XAUTHORITY", None)
        log("Xvfb on display " + self.display)

    def stop(self):
        end_process(self.process)


def end_process(process):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


class Desktop:
    """xdotool and import against one X server; every call is bounded in time."""

    def __init__(self, server):
        self.env = server.env

    def run(self, *arguments, check=True):
        try:
            done = subprocess.run(list(arguments), env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not return" % " ".join(arguments))
        if check and done.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(arguments), done.stderr.decode().strip()))
        return done

    def visible_windows(self, title_pattern):
        done = self.run("xdotool", "search", "--onlyvisible", "--name", title_pattern,
                        check=False)
        return [line for line in done.stdout.decode().split() if line]

    def wait_for_window(self, title_pattern, timeout=30):
        return wait_until("a window titled " + title_pattern, timeout,
                          lambda: self.visible_windows(title_pattern))[0]

    def wait_for_no_window(self, title_pattern, timeout=10):
        wait_until("no window titled " + title_pattern, timeout,
                   lambda: not self.visible_windows(title_pattern))

    def geometry(self, window):
        done = self.run("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in done.stdout.decode().split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def focus(self, window):
        # There is no window manager to give a new window the keyboard focus.
        self.run("xdotool", "windowfocus", "--sync", window)

    def key(self, window, *keys):
        self.focus(window)
        for key in keys:
            self.run("xdotool", "key", "--clearmodifiers", key)
            time.sleep(0.2)

    def click(self, window, x, y, button=1):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y))
        self.run("xdotool", "click", str(button))
        time.sleep(0.2)

    def windows_of(self, process):
        """The visible windows of the process: its dialog, and any box or menu it opened."""
        done = self.run("xdotool", "search", "--onlyvisible", "--pid", str(process.pid),
                        check=False)
        return [line for line in done.stdout.decode().split() if line]

    def screenshot(self, window):
        """The window's pixels as (width, height, RGB bytes)."""
        data = self.run("import", "-window", window, "-depth", "8", "ppm:-").stdout
        # Binary PPM: "P6", width, height, maximum, one blank, then the pixels.
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure("unexpected screenshot format")
        width, height = int(fields[1]), int(fields[2])
        return width, height, data[position + 1:position + 1 + width * height * 3]

    def settled_screenshot(self, window, timeout=10):
        """A screenshot once two in a row are alike: the window has finished painting."""
        previous = [None]

        def probe():
            shot = self.screenshot(window)
            same = shot == previous[0]
            previous[0] = shot
            return shot if same else None

        return wait_until("the window to settle", timeout, probe, interval=0.3)

    def save_root(self, path):
        self.run("import", "-window", "root", path, check=False)


def count_colour(shot, colour, tolerance=8):
    _, _, pixels = shot
    r0, g0, b0 = colour
    return sum(1 for r, g, b in zip(pixels[0::3], pixels[1::3], pixels[2::3])
               if abs(r - r0) <= tolerance and abs(g - g0) <= tolerance
               and abs(b - b0) <= tolerance)


def pixel(shot, x, y):
    width, _, pixels = shot
    offset = (y * width + x) * 3
    return tuple(pixels[offset:offset + 3])


def first_key_row(shot):
    """The centre of the key list's first row on the Details page, and of its title, found in
    a screenshot: the list's white area is the first wide white run from the left at
    three fifths of the height; above it, at its right end where no short label reaches, the
    white rows end at the title."""
    width, height, _ = shot
    y = height * 3 // 5
    x = 0
    while x < width:
        if pixel(shot, x, y) == WHITE:
            end = x
            while end + 1 < width and pixel(shot, end + 1, y) == WHITE:
                end += 1
            if end - x >= 20:
                break
            x = end
        x += 1
    else:
        raise Failure("no key list found in the screenshot")
    left, right = x, end
    top = y
    while top > 0 and pixel(shot, right - 2, top - 1) == WHITE:
        top -= 1
    # The rows are one line high, about 14 pixels under this font.
    return (left + 10, top + 6), (left + 10, top - 8)


class Peer:
    """The bug-tracking server: 127.0.0.1 only; records each request, answers 200 and a body."""

    def __init__(self, body):
        self.requests = []
        self.lock = threading.Lock()
        self.arrived = threading.Event()
        peer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                request = {
                    "line": self.requestline,
                    "path": self.path,
                    "headers": dict(self.headers.items()),
                    "body": self.rfile.read(length),
                }
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                with peer.lock:
                    peer.requests.append(request)
                peer.arrived.set()

            def log_message(self, format, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d/e2e/report" % self.server.server_address[1]

    def received(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Program:
    """The program copied into a folder of its own, started from another folder as a host
    would, so that it finds report.xml only by making its own folder the working directory."""

    def __init__(self, source, folder, server, report):
        self.folder = os.path.join(folder, "program")
        os.mkdir(self.folder)
        self.path = os.path.join(self.folder, "Harnwick")
        shutil.copy2(source, self.path)
        if report is not None:
            with open(os.path.join(self.folder, "report.xml"), "wb") as file:
                file.write(report)
        started_from = os.path.join(folder, "elsewhere")
        os.mkdir(started_from)
        env = dict(server.env, QT_QPA_PLATFORM="xcb", LANG=PROGRAM_LANG, no_proxy="*")
        for name in ("LC_ALL", "LC_MESSAGES", "http_proxy", "HTTP_PROXY", "QT_SCALE_FACTOR"):
            env.pop(name, None)
        self.log_path = os.path.join(folder, "program.log")
        with open(self.log_path, "wb") as log_file:
            self.process = subprocess.Popen([self.path], cwd=started_from, env=env,
                                            stdin=subprocess.DEVNULL, stdout=log_file,
                                            stderr=subprocess.STDOUT, start_new_session=True)

    def wait_for_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %g s" % timeout)

    def close_with_escape(self, desktop, dialog):
        desktop.key(dialog, "Escape")
        code = self.wait_for_exit()
        if code != 0:
            raise Failure("exit code %d after Escape" % code)

    def stop(self):
        end_process(self.process)


def sample_report(server_url):
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<torvink-exception>
  <title>Division by zero in Ledger</title>
  <message>The ledger could not be balanced.</message>
  <stacktrace>
    <stackframe module="ledger.exe" source="balance.cpp" line="42" function="Ledger::balance"/>
  </stacktrace>
  <key label="Build">1.4.2</key>
  <module><name>ledger.exe</name><version>1.4.2</version></module>
  <server>%s</server>
</torvink-exception>
""" % server_url).encode("utf-8")


def scenario_send(program_path, folder, server, desktop, artifacts):
    peer = Peer(REPLY_BODY)
    program = None
    try:
        program = Program(program_path, folder, server, sample_report(peer.url))
        dialog = desktop.wait_for_window(DIALOG_TITLE)
        width, height = desktop.geometry(dialog)
        log("dialog window %s, %dx%d" % (dialog, width, height))

        # Alt+M opens the Modules page; a click into its list puts the focus inside the tab
        # widget, whose Ctrl+Tab then goes on to the next page, Report.
        desktop.key(dialog, "alt+m")
        desktop.click(dialog, width // 2, height // 2)
        desktop.key(dialog, "ctrl+Tab")
        before = desktop.settled_screenshot(dialog)
        if count_colour(before, REPLY_COLOUR):
            raise Failure("the reply's colour is on screen before anything was sent")

        # The Report button exists only on the Report page: its box proves we got there.
        desktop.key(dialog, "alt+r")
        box = desktop.wait_for_window(CONFIRMATION_TITLE, timeout=10)
        if peer.received():
            raise Failure("a request went out before the send was confirmed")
        log("confirmation box %s; answering Yes (its default button) with Return" % box)
        desktop.key(box, "Return")
        if not peer.arrived.wait(30):
            raise Failure("the peer received no request after Yes")
        desktop.wait_for_no_window(CONFIRMATION_TITLE)

        requests = peer.received()
        request = requests[0]
        log("peer received: " + request["line"])
        if request["line"] != "POST /e2e/report HTTP/1.0":
            raise Failure("unexpected request line " + request["line"])
        content_type = request["headers"].get("Content-Type")
        if content_type != 'text/xml; charset="utf-8"':
            raise Failure("unexpected content type %r" % content_type)
        root = ElementTree.fromstring(request["body"])
        if root.tag != "torvink-exception":
            raise Failure("the body's root element is " + root.tag)
        if root.findtext("title") != "Division by zero in Ledger":
            raise Failure("the body lost the report's title")
        locales = root.findall("locale")
        if len(locales) != 1 or list(root)[-1] is not locales[0]:
            raise Failure("the body must end with one locale element; it has %d" % len(locales))
        if locales[0].text != PROGRAM_LANG:
            raise Failure("locale %r, but LANG was %r" % (locales[0].text, PROGRAM_LANG))

        # The reply replaces the preview: its coloured block fills the page.
        wait_until("the reply on the Report page", 20,
                   lambda: count_colour(desktop.screenshot(dialog), REPLY_COLOUR)
                   >= REPLY_PIXELS_AT_LEAST, interval=0.3)
        after = desktop.settled_screenshot(dialog)
        log("reply colour covers %d pixels" % count_colour(after, REPLY_COLOUR))

        # A successful send disables the Report button for good: its shortcut brings no box,
        # and the peer hears nothing more. The program takes its input in order, so once the
        # Alt+M after it has left the Report page, Alt+R has been handled; a box would have
        # kept the page from changing.
        desktop.key(dialog, "alt+r", "alt+m")
        wait_until("the Modules page, or a confirmation box", 20,
                   lambda: desktop.visible_windows(CONFIRMATION_TITLE)
                   or not count_colour(desktop.screenshot(dialog), REPLY_COLOUR),
                   interval=0.3)
        if desktop.visible_windows(CONFIRMATION_TITLE):
            raise Failure("the Report button still works after a successful send")
        if len(peer.received()) != 1:
            raise Failure("%d requests reached the peer" % len(peer.received()))

        program.close_with_escape(desktop, dialog)
        log("closed with Escape; exit code 0")
    finally:
        if program:
            program.stop()
        peer.stop()
    return program


def details_report():
    return """<?xml version="1.0" encoding="UTF-8"?>
<torvink-exception>
  <title>Division by zero in Ledger</title>
  <key label="Build">&lt;div style="background-color:#00ff00"&gt;%s&lt;/div&gt;</key>
  <key label="Zone">Europe/Lisbon</key>
</torvink-exception>
""" % "".join("&lt;p&gt;Build 1.4.%d&lt;/p&gt;" % i for i in range(12))


def scenario_details(program_path, folder, server, desktop, artifacts):
    program = Program(program_path, folder, server, details_report().encode("utf-8"))
    try:
        dialog = desktop.wait_for_window(DIALOG_TITLE)
        desktop.key(dialog, "alt+d")
        before = desktop.settled_screenshot(dialog)
        if count_colour(before, KEY_COLOUR):
            raise Failure("a key's text is on screen before any key was clicked")
        (row_x, row_y), (title_x, title_y) = first_key_row(before)
        log("first key row at %d,%d, its title at %d,%d" % (row_x, row_y, title_x, title_y))

        # A right click on the row shows its text, as the left button does, and opens nothing:
        # a menu would be a second window of the program's.
        desktop.click(dialog, row_x, row_y, button=3)
        wait_until("the key's text after a right click", 10,
                   lambda: count_colour(desktop.screenshot(dialog), KEY_COLOUR)
                   >= KEY_PIXELS_AT_LEAST, interval=0.3)
        shown_screen = desktop.settled_screenshot(dialog)
        shown = count_colour(shown_screen, KEY_COLOUR)
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            desktop.save_root(os.path.join(artifacts, "e2e-details-right-click.png"))
        windows = desktop.windows_of(program.process)
        if len(windows) != 1:
            raise Failure("%d windows after a right click on a key row" % len(windows))
        log("right click on the row: its text is shown (%d pixels), no menu" % shown)

        # Down, after the click, moves the selection to the second row. The program takes its
        # input in order, so once the screen has changed the click has been handled; a menu
        # would have taken the key, and would be on the screen.
        desktop.click(dialog, title_x, title_y, button=3)
        desktop.key(dialog, "Down")
        wait_until("the selection to move down", 10,
                   lambda: desktop.screenshot(dialog) != shown_screen, interval=0.3)
        desktop.settled_screenshot(dialog)
        windows = desktop.windows_of(program.process)
        if len(windows) != 1:
            raise Failure("%d windows after a right click on the key title" % len(windows))

        # The next click is the list's own: the second row's plain text replaces the block.
        desktop.click(dialog, row_x, row_y + 14)
        wait_until("the second key's text", 10,
                   lambda: not count_colour(desktop.screenshot(dialog), KEY_COLOUR),
                   interval=0.3)
        log("right click on the title: no menu; the next left click shows the next key")

        # What's-this help is still there the usual way, while the list has the focus.
        desktop.key(dialog, "shift+F1")
        wait_until("the what's-this help", 10,
                   lambda: len(desktop.windows_of(program.process)) == 2)
        if artifacts:
            desktop.save_root(os.path.join(artifacts, "e2e-details-whats-this.png"))
        desktop.key(dialog, "Escape")
        wait_until("the help to close", 10,
                   lambda: len(desktop.windows_of(program.process)) == 1)
        log("Shift+F1 showed the list's help")

        program.close_with_escape(desktop, dialog)
    finally:
        program.stop()
    return program


def scenario_no_report(program_path, folder, server, desktop, artifacts):
    program = Program(program_path, folder, server, None)
    try:
        box = desktop.wait_for_window(NO_REPORT_TITLE)
        log("failure box %s" % box)
        if desktop.visible_windows(DIALOG_TITLE):
            raise Failure("the dialog is on screen beside the failure box")
        desktop.settled_screenshot(box)
        desktop.key(box, "Return")

        # Until the process is gone, the dialog must never show.
        deadline = time.monotonic() + 20
        while program.process.poll() is None:
            if desktop.visible_windows(DIALOG_TITLE):
                raise Failure("the dialog was shown after the failure box")
            if time.monotonic() > deadline:
                raise Failure("the program did not end after the box was answered")
            time.sleep(0.1)
        code = program.process.returncode
        if code != 0:
            raise Failure("exit code %d after the failure box" % code)
        log("box answered with Return; exit code 0, no dialog shown")
    finally:
        program.stop()
    return program


def columns_report():
    return b"""<?xml version="1.0" encoding="UTF-8"?>
<torvink-exception>
  <title>Division by zero in Ledger</title>
  <stacktrace>
    <stackframe module="ledger.exe" source="balance.cpp" line="42" function="Ledger::balance"/>
    <stackframe module="core.dll" source="main.cpp" line="7" function="main"/>
  </stacktrace>
  <module><name>ledger.exe</name><version>1.4.2</version>
    <description>The ledger</description><path>/opt/ledger/bin</path></module>
  <module><name>core.dll</name><version>2.0</version>
    <description>Shared code</description><path>/opt/ledger/lib</path></module>
</torvink-exception>
"""


def list_header(shot):
    """The column titles of the list on the current page, found in a screenshot: the list's
    white rows are the first wide white run from the left at three fifths of the height; the
    header lies on top of them, between its top and bottom lines. Gives the header's left and
    right ends, the rows of its inside, and the x of each border line between two titles: a
    column darker than both its neighbours in nearly all those rows, where a letter's stroke
    covers only the middle ones."""
    width, height, _ = shot
    y = height * 3 // 5
    left = 0
    while left < width and pixel(shot, left, y) != WHITE:
        left += 1
    right = left
    while right + 1 < width and pixel(shot, right + 1, y) == WHITE:
        right += 1
    if right - left < 100:
        raise Failure("no list found in the screenshot")
    # At the right end, where no title reaches, the white rows end at the header's bottom
    # line, and the header's shading ends at its top line.
    bottom = y
    while bottom > 0 and pixel(shot, right - 2, bottom) == WHITE:
        bottom -= 1
    top = bottom - 1
    while top > 0 and pixel(shot, right - 2, top)[0] >= 0xD0:
        top -= 1
    rows = range(top + 1, bottom)
    if len(rows) < 8:
        raise Failure("no column titles found above the list")

    def darker(x, y):
        level = pixel(shot, x, y)[0]
        return (level + 12 <= pixel(shot, x - 1, y)[0]
                and level + 12 <= pixel(shot, x + 1, y)[0])

    borders = [x for x in range(left + 1, right - 1)
               if sum(1 for y in rows if darker(x, y)) >= len(rows) * 4 // 5]
    return left, right, rows, borders


def region(shot, left, right, top, bottom):
    """The pixels of a rectangle, right and bottom excluded, row by row."""
    width, _, pixels = shot
    return [pixels[(y * width + left) * 3:(y * width + right) * 3] for y in range(top, bottom)]


def drag(desktop, window, start, end, steps=8):
    """A press at start, a move to end in steps, as a hand makes it, and a release there."""
    desktop.run("xdotool", "mousemove", "--window", window, str(start[0]), str(start[1]))
    desktop.run("xdotool", "mousedown", "1")
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        desktop.run("xdotool", "mousemove", "--window", window, str(x), str(y))
        time.sleep(0.05)
    desktop.run("xdotool", "mouseup", "1")
    time.sleep(0.2)


def check_titles_stay(desktop, dialog, page_key, titles, moved, artifacts):
    """On the page of page_key, drags the title of column moved to the left, onto the first
    one, and then the border after the first column to the right; the titles must keep their
    order, and the border must move."""
    desktop.key(dialog, page_key)
    # The pointer rests where it lights nothing up while the screenshots are taken.
    width, _ = desktop.geometry(dialog)
    rest = (width - 4, 4)
    desktop.run("xdotool", "mousemove", "--window", dialog, str(rest[0]), str(rest[1]))
    before = desktop.settled_screenshot(dialog)
    left, right, rows, borders = list_header(before)
    if len(borders) != len(titles) - 1:
        raise Failure("%d borders between the %d titles %s" % (len(borders), len(titles),
                                                              "/".join(titles)))
    edges = [left] + borders + [right]
    header_y = (rows[0] + rows[-1]) // 2
    list_area = (left, right, rows[0], before[1] * 4 // 5)

    start = ((edges[moved] + edges[moved + 1]) // 2, header_y)
    drag(desktop, dialog, start, (left + 4, header_y))
    desktop.run("xdotool", "mousemove", "--window", dialog, str(rest[0]), str(rest[1]))
    after = desktop.settled_screenshot(dialog)
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        desktop.run("import", "-window", dialog,
                    os.path.join(artifacts, "e2e-columns-%s.png" % titles[moved]), check=False)
    if region(after, *list_area) != region(before, *list_area):
        raise Failure("the %s list changed after a drag on its %r title: borders %s, then %s"
                      % ("/".join(titles), titles[moved], borders, list_header(after)[3]))
    log("%s: a drag of %r to the left leaves the list as it was"
        % ("/".join(titles), titles[moved]))

    # The border after the first column, dragged 40 pixels to the right, widens that column:
    # the later borders follow it, and the later columns, titles and rows alike, show
    # unchanged beside it.
    shift = 40
    drag(desktop, dialog, (borders[0], header_y), (borders[0] + shift, header_y))
    desktop.run("xdotool", "mousemove", "--window", dialog, str(rest[0]), str(rest[1]))
    resized = desktop.settled_screenshot(dialog)
    moved_borders = list_header(resized)[3]
    expected = [x + shift for x in borders]
    if len(moved_borders) != len(expected) or any(
            abs(got - want) > 2 for got, want in zip(moved_borders, expected)):
        raise Failure("after a border drag of %d pixels the borders are %s, not about %s"
                      % (shift, moved_borders, expected))
    offset = moved_borders[0] - borders[0]
    later = (borders[0] + 1, borders[-1], rows[0], list_area[3])
    if region(resized, later[0] + offset, later[1] + offset, later[2], later[3]) != region(
            before, *later):
        raise Failure("the columns after %r changed when its border was dragged" % titles[0])
    log("%s: a border drag widens %r by %d pixels; the other titles keep their order"
        % ("/".join(titles), titles[0], offset))


def scenario_columns(program_path, folder, server, desktop, artifacts):
    program = Program(program_path, folder, server, columns_report())
    try:
        dialog = desktop.wait_for_window(DIALOG_TITLE)
        check_titles_stay(desktop, dialog, "alt+s", ["Module", "Source", "Line", "Function"],
                          3, artifacts)
        check_titles_stay(desktop, dialog, "alt+m", ["Name", "Version", "Description", "Path"],
                          3, artifacts)
        program.close_with_escape(desktop, dialog)
    finally:
        program.stop()
    return program


# The link at the top of a key's text, and the block at its end, each in a colour of its own.
LINK_COLOUR = (0xFF, 0x00, 0xFF)
END_COLOUR = KEY_COLOUR


def anchor_report():
    lines = "".join("line %d<br>" % i for i in range(150))
    long_text = ('<a href="#end"><span style="background-color:#ff00ff">JUMP TO THE END OF IT'
                 '</span></a><br>' + lines + '<a name="end"></a>'
                 '<div style="background-color:#00ff00">END MARK<br>END MARK<br>END MARK</div>')
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<torvink-exception>
  <title>Anchor in a key</title>
  <key label="Alpha">%s</key>
  <key label="Beta">plain text</key>
</torvink-exception>
""" % long_text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))


def colour_centre(shot, colour, tolerance=8):
    """The centre of the pixels of that colour, or None."""
    width, height, pixels = shot
    xs, ys = [], []
    r0, g0, b0 = colour
    for index in range(width * height):
        r, g, b = pixels[3 * index:3 * index + 3]
        if abs(r - r0) <= tolerance and abs(g - g0) <= tolerance and abs(b - b0) <= tolerance:
            xs.append(index % width)
            ys.append(index // width)
    if not xs:
        return None
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def scenario_anchor(program_path, folder, server, desktop, artifacts):
    program = Program(program_path, folder, server, anchor_report().encode("utf-8"))
    try:
        dialog = desktop.wait_for_window(DIALOG_TITLE)
        desktop.key(dialog, "alt+d")
        (row_x, row_y), _ = first_key_row(desktop.settled_screenshot(dialog))

        desktop.click(dialog, row_x, row_y)
        shot = wait_until("the key's text with its link at the top", 10,
                          lambda: (lambda s: s if count_colour(s, LINK_COLOUR) else None)(
                              desktop.screenshot(dialog)), interval=0.3)
        if count_colour(shot, END_COLOUR):
            raise Failure("the end of the key's text is on screen before the link is followed")
        link_x, link_y = colour_centre(shot, LINK_COLOUR)

        desktop.click(dialog, link_x, link_y)
        wait_until("the end of the text after the link", 10,
                   lambda: (lambda s: count_colour(s, END_COLOUR) >= KEY_PIXELS_AT_LEAST
                            and not count_colour(s, LINK_COLOUR))(desktop.screenshot(dialog)),
                   interval=0.3)
        log("the link at %d,%d took the browser to the end of the text" % (link_x, link_y))

        # The same key again; then Down, whose moved selection shows that the click before it
        # has been handled too, as the program takes its input in order.
        desktop.click(dialog, row_x, row_y)
        selected = pixel(desktop.settled_screenshot(dialog), row_x - 8, row_y)
        if selected == WHITE:
            raise Failure("the clicked key row is not shown selected")
        desktop.key(dialog, "Down")
        shot = wait_until("the selection to move to the next key", 10,
                          lambda: (lambda s: s if pixel(s, row_x - 8, row_y + 14) == selected
                                   else None)(desktop.screenshot(dialog)), interval=0.3)
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            desktop.save_root(os.path.join(artifacts, "e2e-anchor-same-key.png"))
        if count_colour(shot, LINK_COLOUR) or count_colour(shot, END_COLOUR) < KEY_PIXELS_AT_LEAST:
            raise Failure("a click on the same key took the browser back to the top")
        log("a click on the same key kept the end of the text in view")

        program.close_with_escape(desktop, dialog)
    finally:
        program.stop()
    return program


SCENARIOS = {"send": scenario_send, "details": scenario_details, "no-report": scenario_no_report,
             "columns": scenario_columns, "anchor": scenario_anchor}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("program", help="the built Harnwick executable")
    parser.add_argument("--artifacts",
                        help="where to leave screenshots for a person to look at, and the "
                        "screen and logs on failure")
    options = parser.parse_args()

    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print("e2e: %s is missing; scripts/setup installs it" % tool, file=sys.stderr)
            return 1

    folder = tempfile.mkdtemp(prefix="harnwick-e2e-")
    server = None
    try:
        server = XServer(folder)
        desktop = Desktop(server)
        try:
            SCENARIOS[options.scenario](os.path.abspath(options.program), folder, server,
                                        desktop, options.artifacts)
        except Failure as failure:
            print("e2e: FAILED: %s" % failure, file=sys.stderr)
            if options.artifacts:
                os.makedirs(options.artifacts, exist_ok=True)
                stem = os.path.join(options.artifacts, "e2e-" + options.scenario)
                desktop.save_root(stem + "-screen.png")
                for name in ("program.log", "xvfb.log"):
                    if os.path.exists(os.path.join(folder, name)):
                        shutil.copy(os.path.join(folder, name), stem + "-" + name)
                print("e2e: screen and logs left as %s-*" % stem, file=sys.stderr)
            return 1
        print("e2e: %s passed" % options.scenario)
        return 0
    except Failure as failure:
        print("e2e: FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        if server:
            server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
