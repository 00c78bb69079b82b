#!/usr/bin/env python3
"""The real program on a real X server, used as a person uses it.

    on_screen_test.py --vantrixer BIN --cli BIN --artifacts DIR SCENARIO

Each run starts its own Xvfb on a free display and its own openbox, starts `vantrixer` there
and drives it with xdotool: the pointer goes to the visible centre of a control and clicks,
keys go to the window that the window manager made active. Controls are found from the
window's on-screen geometry alone: its client size gives the dialog units its font was laid
out in, and the dialog's layout table, in those units, gives each control's place. Whether a
control really is where the click goes shows on the screen: it must change its look under
the pointer and when pressed.

Only processes this script started are ended, by their id. A watchdog bounds the run; on any
failure a screenshot of the whole screen is saved into the artifacts folder.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from screen_session import TOOLS, DialogUnits, Display, Failure, Program

WATCHDOG_SECONDS = 100

# The main window's and the About box's client sizes, and the controls' places in the units
# of their fonts (x, y, width, height).
MAIN_SIZE = (139, 185)
ABOUT_SIZE = (235, 55)
SGM_BUTTON = (10, 45, 120, 20)
SV0_BUTTON = (10, 115, 120, 20)
EXIT_BUTTON = (25, 160, 110, 19)
ABOUT_OK = (178, 7, 50, 14)
# Right-clicks that must offer the About entry: the bare background, a group box's inside,
# a text.
MENU_PLACES = [(137, 100, "the background"), (120, 32, "inside a group box"), (40, 8, "a text")]

SV0_SIZE = 505766
# The caption of every message box and question, the window's own.
BOX_TITLE = "Vantrixer"


class Watchdog(Exception):
    pass


class Scenarios:
    def __init__(self, display, vantrixer, cli, work, artifacts):
        self.display, self.vantrixer, self.cli, self.work = display, vantrixer, cli, work
        self.artifacts = artifacts
        self.soft_failures = []
        self.saves = os.path.join(work, "saves")
        os.makedirs(self.saves)

    # --- fixtures ------------------------------------------------------------------------

    def fixtures(self, folder=None):
        """game.gba, game1.sgm and game.sv0 in `folder`, made by the command line."""
        folder = folder or self.saves
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "game.gba"), "wb") as rom:
            # The header's fixed byte 0x96 at 0xB2, as in every cartridge.
            rom.write(bytes(160) + b"ON SCREEN GAME!!" + bytes(2) + b"\x96" + bytes(13))
        # A patterned processor block in System mode (0x1F at offset 184): a state an emulator
        # could have written.
        core = bytearray((n * 7) & 0xFF for n in range(2896))
        core[184:188] = (0x1F).to_bytes(4, "little")
        with open(os.path.join(folder, "start.sv0"), "wb") as sv0:
            sv0.write(bytes(core) + bytes(SV0_SIZE - 2896))
        self.cli_run("to-sgm", "start.sv0", "--rom", "game.gba", "-o", "game1.sgm", cwd=folder)
        self.cli_run("to-sv0", "game1.sgm", "-o", "game.sv0", cwd=folder)
        os.remove(os.path.join(folder, "start.sv0"))
        return folder

    def cli_run(self, *arguments, cwd=None, check=True):
        result = subprocess.run([self.cli, *arguments, "--quiet"] if arguments[0].startswith("to-") else
                                [self.cli, *arguments], cwd=cwd, capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise Failure(f"vantrixer-cli {' '.join(arguments)}: {result.stdout}{result.stderr}")
        return result

    def expect_same_state(self, written, reference, what):
        if not os.path.exists(written):
            raise Failure(f"{what}: {written} was not written")
        result = self.cli_run("diff", written, reference, check=False)
        if result.returncode != 0:
            raise Failure(f"{what}: {written} differs from the command line's output:\n{result.stdout}{result.stderr}")

    def expect_missing(self, path, what):
        if os.path.exists(path):
            raise Failure(f"{what}, but {path} was written")

    # --- gestures ------------------------------------------------------------------------

    def centre(self, window, units, place):
        x, y, w, h = units.rect(place)
        return window.x + x + w // 2, window.y + y + h // 2

    def click_button(self, window, units, place, name):
        """Points at the button, presses and releases it, checking its look at each step."""
        x, y, w, h = units.rect(place)
        # The face near the left end, away from the pointer in the middle.
        face = (window.x + x + 3, window.y + y + h // 4, max(4, w // 6), h // 2)
        self.display.move(window.x + x - 3, window.y + y - 3)
        resting = self.display.steady_region(*face, what=f"{name} to be drawn")
        cx, cy = self.centre(window, units, place)
        self.display.move(cx, cy)
        try:
            hovered = self.display.poll(lambda: (lambda now: now if now != resting else None)(self.display.region(*face)),
                                        f"{name} to show that the pointer is over it", seconds=10)
        except Failure as failure:
            self.soft_failures.append(str(failure))
            hovered = resting
        self.display.run(["xdotool", "mousedown", "1"])
        try:
            self.display.poll(lambda: self.display.region(*face) not in (resting, hovered),
                              f"{name} to look pressed", seconds=10)
        except Failure as failure:
            self.soft_failures.append(str(failure))
        self.display.run(["xdotool", "mouseup", "1"])

    def choose_file(self, program, path, what):
        dialog = program.new_window(f"the file dialog of {what}")
        # The name box has the focus and holds the pattern: replace it with the path.
        self.display.key(dialog, "ctrl+a")
        self.display.type(dialog, path)
        self.display.key(dialog, "Return")
        program.gone(dialog, f"the file dialog of {what}")

    def cancel_file_dialog(self, program, what):
        dialog = program.new_window(f"the file dialog of {what}")
        self.display.key(dialog, "Escape")
        program.gone(dialog, f"the file dialog of {what}")

    def confirm_message(self, program, what):
        box = program.new_window(what, BOX_TITLE)
        self.display.key(box, "Return")
        program.gone(box, what)

    def main_window(self, program):
        # The message boxes have the same caption; the main window is the one of its size.
        def is_main(window):
            try:
                DialogUnits((window.width, window.height), MAIN_SIZE)
                return True
            except Failure:
                return False
        window = program.new_window("the main window", "Vantrixer", accept=is_main)
        return window, DialogUnits((window.width, window.height), MAIN_SIZE)

    def start(self, *arguments, cwd=None):
        program = Program(self.display, self.vantrixer, arguments, cwd=cwd or self.saves)
        return program

    # --- scenarios -----------------------------------------------------------------------

    def sgm_to_sv0(self):
        self.fixtures()
        reference = os.path.join(self.saves, "reference.sv0")
        os.rename(os.path.join(self.saves, "game.sv0"), reference)
        program = self.start(cwd=self.work)
        window, units = self.main_window(program)
        self.click_button(window, units, SGM_BUTTON, "Load .sgm and convert into .sv0")
        self.choose_file(program, os.path.join(self.saves, "game1.sgm"), "Load .sgm and convert into .sv0")
        box = program.new_window("the message naming the .sv0", BOX_TITLE)
        self.expect_same_state(os.path.join(self.saves, "game.sv0"), reference, "after Load .sgm")
        if os.path.getsize(os.path.join(self.saves, "game.sv0")) != SV0_SIZE:
            raise Failure("game.sv0 is not a whole .sv0")
        self.display.key(box, "Return")
        program.gone(box, "the message naming the .sv0")
        # The window stays and takes the next click.
        self.click_button(window, units, SGM_BUTTON, "Load .sgm and convert into .sv0")
        self.cancel_file_dialog(program, "the second Load .sgm")
        self.exit_by_click(program, window, units)

    def sv0_to_sgm(self):
        self.fixtures()
        reference = os.path.join(self.saves, "reference1.sgm")
        os.rename(os.path.join(self.saves, "game1.sgm"), reference)
        program = self.start(cwd=self.work)
        window, units = self.main_window(program)
        self.click_button(window, units, SV0_BUTTON, "Load .sv0 and convert into .sgm")
        self.choose_file(program, os.path.join(self.saves, "game.sv0"), "Load .sv0 and convert into .sgm")
        self.confirm_message(program, "the request to choose the cartridge")
        self.choose_file(program, os.path.join(self.saves, "game.gba"), "the cartridge")
        box = program.new_window("the message naming the .sgm", BOX_TITLE)
        self.expect_same_state(os.path.join(self.saves, "game1.sgm"), reference, "after Load .sv0")
        self.display.key(box, "Return")
        program.gone(box, "the message naming the .sgm")
        self.exit_by_click(program, window, units)

    def cancel_paths(self):
        self.fixtures()
        os.remove(os.path.join(self.saves, "game1.sgm"))
        before = sorted(os.listdir(self.saves))
        program = self.start(cwd=self.work)
        window, units = self.main_window(program)
        for place, name in ((SGM_BUTTON, "Load .sgm and convert into .sv0"),
                            (SV0_BUTTON, "Load .sv0 and convert into .sgm")):
            self.click_button(window, units, place, name)
            self.cancel_file_dialog(program, name)
            program.no_new_window(f"the file dialog of {name} was cancelled")
        # Cancelling the cartridge: "No input ROM file.." and nothing written.
        self.click_button(window, units, SV0_BUTTON, "Load .sv0 and convert into .sgm")
        self.choose_file(program, os.path.join(self.saves, "game.sv0"), "Load .sv0 and convert into .sgm")
        self.confirm_message(program, "the request to choose the cartridge")
        self.cancel_file_dialog(program, "the cartridge")
        self.confirm_message(program, "the message that no cartridge was chosen")
        program.no_new_window("the cartridge was refused")
        if sorted(os.listdir(self.saves)) != before:
            raise Failure(f"cancelling changed the folder: {before} became {sorted(os.listdir(self.saves))}")
        self.display.key(window, "Escape")
        program.ended("Esc")

    def about_box(self):
        program = self.start(cwd=self.work)
        window, units = self.main_window(program)
        for (x, y, where), close in zip(MENU_PLACES, ("click OK", "Escape", "Return")):
            px, py = units.point(x, y)
            self.display.click(window.x + px, window.y + py, button=3)
            menu = program.new_window(f"the window menu on a right-click on {where}")
            # The menu has the one entry: its centre is the entry's.
            self.display.click(menu.x + menu.width // 2, menu.y + menu.height // 2)
            about = program.new_window(f"the About box from a right-click on {where}", "About Vantrixer")
            if close == "click OK":
                about_units = DialogUnits((about.width, about.height), ABOUT_SIZE)
                self.display.click(*self.centre(about, about_units, ABOUT_OK))
            else:
                self.display.key(about, close)
            program.gone(about, f"the About box ({close})")
            program.gone(menu, "the window menu")
        self.display.key(window, "Escape")
        program.ended("Esc")

    def closing(self):
        for how in ("Exit", "Esc", "the close box"):
            program = self.start(cwd=self.work)
            window, units = self.main_window(program)
            if how == "Exit":
                self.click_button(window, units, EXIT_BUTTON, "Exit")
            elif how == "Esc":
                self.display.key(window, "Escape")
            else:
                self.click_close_box(window)
            program.ended(how)

    def open_with(self):
        self.fixtures()
        other = self.fixtures(os.path.join(self.work, "other"))
        reference_sv0 = os.path.join(self.saves, "reference.sv0")
        reference_sgm = os.path.join(self.saves, "reference1.sgm")
        os.rename(os.path.join(self.saves, "game.sv0"), reference_sv0)
        os.rename(os.path.join(other, "game1.sgm"), reference_sgm)

        # A .sgm by its full name: converted at once, the window stays.
        program = self.start(os.path.join(self.saves, "game1.sgm"), cwd=self.work)
        window, units = self.main_window(program)
        box = program.new_window("the message naming the .sv0", BOX_TITLE)
        self.expect_same_state(os.path.join(self.saves, "game.sv0"), reference_sv0, "vantrixer game1.sgm")
        self.display.key(box, "Return")
        program.gone(box, "the message naming the .sv0")
        self.exit_by_click(program, window, units)

        # A .sv0 by a name relative to the current folder: asks for the cartridge.
        program = self.start("game.sv0", cwd=other)
        window, units = self.main_window(program)
        self.confirm_message(program, "the request to choose the cartridge")
        self.choose_file(program, os.path.join(other, "game.gba"), "the cartridge")
        box = program.new_window("the message naming the .sgm", BOX_TITLE)
        self.expect_same_state(os.path.join(other, "game1.sgm"), reference_sgm, "vantrixer game.sv0")
        self.display.key(box, "Return")
        program.gone(box, "the message naming the .sgm")
        self.exit_by_click(program, window, units)

        # A name with a space, a letter beyond ASCII and a leading dash, after "--".
        odd = "-my sävé 1.sgm"
        shutil.copy(os.path.join(self.saves, "game1.sgm"), os.path.join(other, odd))
        program = self.start("--", odd, cwd=other)
        window, units = self.main_window(program)
        self.confirm_message(program, "the message naming the .sv0 of an odd name")
        self.expect_same_state(os.path.join(other, "-my sävé .sv0"), reference_sv0, f"vantrixer -- '{odd}'")
        self.display.key(window, "Escape")
        program.ended("Esc")

        # What cannot be opened is said, then the window opens as usual and converts nothing.
        with open(os.path.join(self.saves, "notes.txt"), "w") as notes:
            notes.write("not a save state\n")
        before = sorted(os.listdir(self.saves))
        for arguments in (["game1.sgm", "game.sv0"], ["--frobnicate"], ["notes.txt"]):
            program = self.start(*arguments, cwd=self.saves)
            window, units = self.main_window(program)
            self.confirm_message(program, f"the message about vantrixer {' '.join(arguments)}")
            program.no_new_window(f"vantrixer {' '.join(arguments)} was refused")
            self.click_button(window, units, SGM_BUTTON, "Load .sgm and convert into .sv0")
            self.cancel_file_dialog(program, f"Load .sgm after vantrixer {' '.join(arguments)}")
            self.display.key(window, "Escape")
            program.ended("Esc")
            if sorted(os.listdir(self.saves)) != before:
                raise Failure(f"vantrixer {' '.join(arguments)} changed the folder")

    def replace_question(self):
        """An existing, different output is replaced only after Yes; Esc and Enter keep it."""
        self.fixtures()
        reference = os.path.join(self.saves, "reference.sv0")
        output = os.path.join(self.saves, "game.sv0")
        os.rename(output, reference)
        own = b"the user's own file, not to be lost\n" * 1000
        with open(output, "wb") as existing:
            existing.write(own)
        program = self.start(cwd=self.work)
        window, units = self.main_window(program)
        for answer in ("Escape", "Return", "alt+y"):
            self.click_button(window, units, SGM_BUTTON, "Load .sgm and convert into .sv0")
            self.choose_file(program, os.path.join(self.saves, "game1.sgm"), "Load .sgm and convert into .sv0")
            question = program.new_window(f"the question before replacing game.sv0 ({answer})", BOX_TITLE)
            if answer == "Escape":
                self.display.screenshot(os.path.join(self.artifacts, "replace-question.png"))
            self.display.key(question, answer)
            program.gone(question, f"the question ({answer})")
            self.confirm_message(program, f"the message after {answer}")
            with open(output, "rb") as now:
                kept = now.read() == own
            if answer != "alt+y" and not kept:
                raise Failure(f"{answer} on the question replaced game.sv0")
        self.expect_same_state(output, reference, "after Yes")
        # The same state again: the file would not change, so nothing is asked.
        self.click_button(window, units, SGM_BUTTON, "Load .sgm and convert into .sv0")
        self.choose_file(program, os.path.join(self.saves, "game1.sgm"), "Load .sgm and convert into .sv0")
        self.confirm_message(program, "the message naming the .sv0 written over the same bytes")
        self.exit_by_click(program, window, units)

        # Named on the command line, towards .sgm, over the user's own VBA state: Esc keeps it.
        vba_state = os.path.join(self.saves, "game1.sgm")
        before = b"\x1f\x8b the VBA emulator's own state\n" * 1000
        with open(vba_state, "wb") as existing:
            existing.write(before)
        program = self.start("game.sv0", cwd=self.saves)
        window, units = self.main_window(program)
        self.confirm_message(program, "the request to choose the cartridge")
        self.choose_file(program, os.path.join(self.saves, "game.gba"), "the cartridge")
        question = program.new_window("the question before replacing game1.sgm", BOX_TITLE)
        self.display.key(question, "Escape")
        program.gone(question, "the question about game1.sgm")
        self.confirm_message(program, "the message that game1.sgm was kept")
        with open(vba_state, "rb") as now:
            if now.read() != before:
                raise Failure("Esc on the question replaced game1.sgm")
        if [name for name in os.listdir(self.saves) if name.startswith(".vantrixer-")]:
            raise Failure(f"a temporary file was left: {os.listdir(self.saves)}")
        self.display.key(window, "Escape")
        program.ended("Esc")

    def help(self):
        """--help and --version answer on standard output, with no display at all."""
        env = {k: v for k, v in self.display.env.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        for option, expected in (("--help", "Usage: vantrixer"), ("--version", "vantrixer 1.0.0")):
            result = subprocess.run([self.vantrixer, option], env=env, capture_output=True, text=True, timeout=30)
            if result.returncode != 0 or not result.stdout.startswith(expected) or result.stderr:
                raise Failure(f"vantrixer {option}: status {result.returncode}, out {result.stdout!r}, "
                              f"err {result.stderr!r}")

    def exit_by_click(self, program, window, units):
        self.click_button(window, units, EXIT_BUTTON, "Exit")
        program.ended("a click on Exit")

    def click_close_box(self, window):
        # openbox puts the close button at the right end of the title bar, which is as high
        # as the frame's top edge; the frame's extents say where that is.
        extents = self.display.run(["xprop", "-id", str(window.id), "_NET_FRAME_EXTENTS"])
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        self.display.click(window.x + window.width + right - top // 2 - 1, window.y - top // 2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrixer", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("scenario", choices=["sgm_to_sv0", "sv0_to_sgm", "cancel_paths", "about_box", "closing",
                                             "open_with", "replace_question", "help"])
    options = parser.parse_args()
    missing = [tool for tool, package in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"missing: {', '.join(missing)} (Debian: {' '.join(p for t, p in TOOLS if t in missing)})",
              file=sys.stderr)
        return 1

    def watchdog(signum, frame):
        raise Watchdog(f"the watchdog ended the test after {WATCHDOG_SECONDS} s")

    signal.signal(signal.SIGALRM, watchdog)
    signal.alarm(WATCHDOG_SECONDS)
    shot = os.path.join(os.path.abspath(options.artifacts), f"{options.scenario}-failure.png")
    if os.path.exists(shot):
        os.remove(shot)  # from an earlier run
    work = tempfile.mkdtemp(prefix="vantrixer-on-screen-")
    display = Display(work)
    status = 0
    try:
        display.start()
        os.makedirs(options.artifacts, exist_ok=True)
        scenarios = Scenarios(display, os.path.abspath(options.vantrixer), os.path.abspath(options.cli), work,
                              os.path.abspath(options.artifacts))
        try:
            getattr(scenarios, options.scenario)()
        except (Failure, Watchdog, subprocess.TimeoutExpired) as failure:
            raise Failure("; ".join([*scenarios.soft_failures, str(failure)]))
        if scenarios.soft_failures:
            raise Failure("; ".join(scenarios.soft_failures))
        print(f"{options.scenario}: passed")
    except (Failure, Watchdog, subprocess.TimeoutExpired) as failure:
        signal.alarm(0)
        os.makedirs(options.artifacts, exist_ok=True)
        if "DISPLAY" in display.env:
            display.screenshot(shot)
        print(f"{options.scenario}: FAILED: {failure}\nscreenshot: {shot}", file=sys.stderr)
        for name in sorted(os.listdir(work)):
            if name.endswith(".log"):
                with open(os.path.join(work, name), errors="replace") as log:
                    text = log.read().strip()
                if text:
                    print(f"--- {name}\n{text[-3000:]}", file=sys.stderr)
        status = 1
    finally:
        signal.alarm(0)
        display.stop()
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
