#!/usr/bin/python3
"""The running program as a screen reader meets it on the desktop's
accessibility bus (AT-SPI): every control found by its name, nothing foreign
beside the main window, and "Open" pressed through the bus.

    screen_reader.py PHOTO

Prints one PASS or FAIL line per check and exits non-zero when any failed.
"""
import sys
import time

import pyatspi

PHOTO = sys.argv[1]
HINT = "Open a photo (Ctrl+O), drop one here, or take one with Camera"
failures = 0


def check(what, holds):
    global failures
    print(("PASS: " if holds else "FAIL: ") + what, flush=True)
    if not holds:
        failures += 1
    return holds


def wait_for(find, seconds=20):
    """What `find` returns once it returns something, or None after `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # an object going away while it is read
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def descendants(node):
    for child in children(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def role(node):
    return node.getRoleName()


def the_program():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and any(w is not None and w.name == "Corvish Orlena" for w in children(app)):
            return app
    return None


def named(root, role_name, name):
    for node in descendants(root):
        if role(node) == role_name and node.name == name:
            return node
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            return action.doAction(i)
    return action.doAction(0)


app = wait_for(the_program)
if not check("the program is on the accessibility bus with its main window", app is not None):
    sys.exit(1)

# A tooltip that happened to show is the program's own; nothing else may be.
windows = [w for w in children(app) if w is not None and role(w) != "tool tip"]
check(f"the main window is the program's only window on the bus (found {[w.name for w in windows]})",
      [w.name for w in windows] == ["Corvish Orlena"])
main = next(w for w in windows if w.name == "Corvish Orlena")
# The program's own window, not a dialog over another.
check(f"the main window is heard as a frame (it is a {role(main)})", role(main) == "frame")

tooltips = {
    "Open": "Open a picture to edit.",
    "Face Orlena": "Remove scars, acne, and make your face more smooth.",
    "Exit": "Exit the application.",
}
for name in ["Open", "Face Orlena", "Face swap", "Mosaic", "Camera", "Oil Paint", "Save", "Exit",
             "Rotate Left", "Rotate Right", "Flip", "Crop"]:
    button = named(main, "push button", name)
    if check(f'the button "{name}" is found by its name', button is not None):
        check(f'"{name}" has its tooltip as its description', bool(button.description)
              and button.description == tooltips.get(name, button.description))

slider = named(main, "slider", "Brush size")
if check('the slider is found as "Brush size"', slider is not None):
    value = slider.queryValue()
    check("the slider's value is the brush size, 1 of 1 to 8",
          (value.currentValue, value.minimumValue, value.maximumValue) == (1, 1, 8))
    check("the slider has a description", bool(slider.description))

lists = [n for n in descendants(main) if role(n) == "combo box"]
check("the filter list is labelled \"Filter:\"", any(labelled_by(n) == ["Filter:"] for n in lists))

photo = named(main, "filler", "Photo") or next((n for n in descendants(main) if n.name == "Photo"), None)
if check('the picture area is found as "Photo"', photo is not None):
    check("the picture area has a description", bool(photo.description))
check("the first start says how to open a photo", any(n.name == HINT for n in descendants(main)))

foreign = [f"{role(n)} {n.name!r}" for n in descendants(app) if role(n) in ("tool bar", "status bar")]
check(f"no tool bar or status bar of the image library (found {foreign})", not foreign)

# "Open", pressed as a screen reader user does, asks for the photo; the
# photo chosen through the bus opens and takes the hint's place.
press(named(main, "push button", "Open"))
dialog = wait_for(lambda: next((w for w in children(app) if w is not None and w.name == "Open"), None))
if check('pressing "Open" through the bus opens the file dialog', dialog is not None):
    field = wait_for(lambda: next((n for n in descendants(dialog) if role(n) == "text"
                                   and n.getState().contains(pyatspi.STATE_EDITABLE)), None))
    if check("the file dialog's name field is found", field is not None):
        field.queryEditableText().setTextContents(PHOTO)
        press(named(dialog, "push button", "Open"))
        check("the chosen photo opens: the file dialog goes",
              wait_for(lambda: all(w is not None and w.name != "Open" for w in children(app))) is not None)
        check("the hint goes when the photo is shown",
              wait_for(lambda: not any(n.name == HINT for n in descendants(main))) is not None)

sys.exit(1 if failures else 0)
