#!/usr/bin/env python3
"""scripts/open as a person uses it: the program runs from a temporary folder of its own, and
nothing of that run is left in the temporary directory afterwards.

    open_script_e2e.py closed OPEN PROGRAM       on a display; the dialog is closed with Escape
    open_script_e2e.py interrupted OPEN PROGRAM  no display (xvfb-run); Ctrl+C, as a terminal
                                                 sends it, to the whole foreground group

Exits 0 when the scenario held, 1 with the reason otherwise.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harnwick_e2e import DIALOG_TITLE, Desktop, Failure, XServer, end_process, log, wait_until

REPORT = b"""<?xml version="1.0" encoding="UTF-8"?>
<torvink-exception><title>Left nothing behind</title></torvink-exception>
"""


def processes_mentioning(text):
    """The processes whose command line holds text: what a run under that folder still has."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as file:
                command = file.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if text in command:
            found.append("%s: %s" % (pid, command.strip()))
    return found


def left_behind(temporary):
    names = []
    for folder, subfolders, files in os.walk(temporary):
        names.extend(os.path.relpath(os.path.join(folder, name), temporary)
                     for name in subfolders + files)
    return names


def start(open_script, program, folder, env):
    temporary = os.path.join(folder, "tmp")
    os.mkdir(temporary)
    report = os.path.join(folder, "sample.xml")
    with open(report, "wb") as file:
        file.write(REPORT)
    # Qt makes a runtime folder of the user's in the temporary directory when the session
    # names none; it is the user's, made once, not the run's.
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(env, TMPDIR=temporary, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    log_file = open(os.path.join(folder, "open.log"), "wb")
    process = subprocess.Popen(["sh", open_script, program, report], cwd=folder, env=env,
                               stdin=subprocess.DEVNULL, stdout=log_file,
                               stderr=subprocess.STDOUT, start_new_session=True)
    log_file.close()
    return process, temporary


def wait_for_exit(process, timeout=30):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure("scripts/open did not end within %g s" % timeout)


def check_nothing_left(temporary):
    names = left_behind(temporary)
    if names:
        raise Failure("left in the temporary directory: " + ", ".join(sorted(names)))
    # The run's processes all named paths inside it: none may outlive the script.
    wait_until("the run's processes to end", 10, lambda: not processes_mentioning(temporary),
               interval=0.2)


def scenario_closed(open_script, program, folder):
    server = XServer(folder)
    try:
        desktop = Desktop(server)
        process, temporary = start(open_script, program, folder, server.env)
        try:
            window = desktop.wait_for_window(DIALOG_TITLE)
            if not left_behind(temporary):
                raise Failure("the program did not run from a folder in the temporary directory")
            desktop.key(window, "Escape")
            code = wait_for_exit(process)
            if code != 0:
                raise Failure("scripts/open ended with %d after the dialog closed" % code)
            check_nothing_left(temporary)
        finally:
            end_process(process)
    finally:
        server.stop()


def scenario_interrupted(open_script, program, folder):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
        env.pop(name, None)
    process, temporary = start(open_script, program, folder, env)
    try:
        # Running: the program from its folder, and the X server with its authority file there.
        def running():
            commands = processes_mentioning(temporary)
            program_up = any("Xvfb" not in c and c.split(": ", 1)[1].startswith(temporary)
                             for c in commands)
            server_up = any("Xvfb" in c for c in commands)
            return program_up and server_up
        wait_until("the program and its X server", 60, running, interval=0.2)
        # Let the dialog come up on the virtual screen, as it has when a person presses Ctrl+C.
        time.sleep(1)
        os.killpg(process.pid, signal.SIGINT)
        code = wait_for_exit(process)
        if code == 0:
            raise Failure("scripts/open ended with 0 after Ctrl+C")
        check_nothing_left(temporary)
    finally:
        end_process(process)


SCENARIOS = {"closed": scenario_closed, "interrupted": scenario_interrupted}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("open_script", help="scripts/open")
    parser.add_argument("program", help="the built Harnwick executable")
    options = parser.parse_args()
    for tool in ("Xvfb", "xvfb-run", "xdotool"):
        if not shutil.which(tool):
            print("e2e: %s is missing; scripts/setup installs it" % tool, file=sys.stderr)
            return 1
    folder = tempfile.mkdtemp(prefix="harnwick-open-")
    try:
        SCENARIOS[options.scenario](os.path.abspath(options.open_script),
                                    os.path.abspath(options.program), folder)
    except Failure as failure:
        print("e2e: FAILED: %s" % failure, file=sys.stderr)
        log_path = os.path.join(folder, "open.log")
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as file:
                print("e2e: scripts/open printed:\n" + file.read(), file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("e2e: open %s passed" % options.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
