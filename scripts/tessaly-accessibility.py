#!/usr/bin/python3
"""Reads Tessaly's windows through the desktop's accessibility bus (AT-SPI) and lists every
control a screen reader meets, with its role, name and description: the main window, then
the download window, opened from the More menu as a user of a screen reader would, with one
download queued by its Download button; the download grid is read cell by cell through the
table interface, as a screen reader moving through it does, each cell with its role and
actions; then a second, large download is stopped by pressing its row's Stop button through the
bus. Fails when a control that takes input or shows a value has no name, when a grid cell cannot
be read, when the download window is not a frame, or when the Stop button is no button or does
not stop the download.

Run it inside a session with an accessibility bus while Tessaly runs with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; scripts/tessaly-accessibility.sh does all of that on a
virtual display."""

import sys
import time

import pyatspi

NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
}


def find_app(name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.lower() == name:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth, problems, lines):
    try:
        role = node.getRole()
        name = node.name
        description = node.description
        states = node.getState()
    except Exception:  # a node that went away while walking
        return
    showing = states.contains(pyatspi.STATE_SHOWING)
    if showing and depth > 0:
        lines.append("%s%s: %r%s" % ("  " * depth, node.getRoleName(), name,
                                     " -- " + repr(description) if description else ""))
        if role in NAMED_ROLES and not name.strip():
            problems.append("%s without a name" % node.getRoleName())
    if role == pyatspi.ROLE_MENU and depth > 3:
        return  # the language submenus' items are listed by count only
    for child in node:
        if child is not None:
            walk(child, depth + 1, problems, lines)


def find(node, accept, depth=0):
    """The first node under node (showing or not) that accept takes."""
    try:
        if accept(node):
            return node
        children = list(node)
    except Exception:
        return None
    if depth > 25:
        return None
    for child in children:
        if child is not None:
            found = find(child, accept, depth + 1)
            if found is not None:
                return found
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press", "Click"):
            return action.doAction(i)
    return action.doAction(0)


def wait_for(get, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        found = get()
        if found:
            return found
        time.sleep(0.3)
    return None


def read_grid(table_node, problems, lines):
    """Every cell of the grid as a screen reader gets it: the column's header and the cell's
    name (the text, "checked"/"unchecked" for a tick, the percentage for a bar)."""
    table = table_node.queryTable()
    headers = []
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        headers.append(header.name if header is not None else "")
    lines.append("grid %r: %d rows, %d columns; headers: %s"
                 % (table_node.name, table.nRows, table.nColumns, " | ".join(headers)))
    for r in range(table.nRows):
        cells = []
        for c in range(table.nColumns):
            cell = table.getAccessibleAt(r, c)
            if cell is None:
                problems.append("grid cell %d,%d cannot be read" % (r, c))
                continue
            states = cell.getState()
            ticked = ""
            if states.contains(pyatspi.STATE_CHECKABLE):
                ticked = " [checked]" if states.contains(pyatspi.STATE_CHECKED) else " [not checked]"
            actions = ""
            try:
                action = cell.queryAction()
                actions = " {%s}" % ", ".join(action.getName(i) for i in range(action.nActions))
            except NotImplementedError:
                pass
            cells.append("%s: %s %r%s%s" % (headers[c] if c < len(headers) else c, cell.getRoleName(),
                                            cell.name, ticked, actions))
        lines.append("  row %d (%s): %s" % (r + 1, table.getRowDescription(r) or "no row header",
                                             "; ".join(cells)))


def read_download_window(app, problems, lines):
    item = find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM
                and "File Downloader" in n.name)
    if item is None:
        problems.append("the More menu's download window item was not found")
        return
    press(item)
    # A top-level window of the program, whatever role the toolkit gives it; a screen reader
    # lists only frames among the program's windows.
    window = wait_for(lambda: next((n for n in app if n is not None
                                    and n.name.startswith("File Download demo")), None))
    if window is None:
        problems.append("the download window did not appear on the bus")
        return
    if window.getRole() != pyatspi.ROLE_FRAME:
        problems.append("the download window is a %s, not a frame" % window.getRoleName())
    button = find(window, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Download")
    grid = find(window, lambda n: n.getRole() == pyatspi.ROLE_TABLE)
    if button is None or grid is None:
        problems.append("the download window's Download button or grid was not found")
        return
    press(button)

    def finished():
        table = grid.queryTable()
        if table.nRows < 1:
            return False
        status = [c for c in range(table.nColumns)
                  if (table.getColumnHeader(c) or grid).name == "Status"]
        return status and table.getAccessibleAt(0, status[0]).name not in ("", "In queue", "Downloading")
    if not wait_for(finished):
        problems.append("the queued download did not finish in the grid")
    lines.append("")
    lines.append("download window %r" % window.name)
    walk(window, 1, problems, lines)
    read_grid(grid, problems, lines)
    stop_running_download(window, grid, button, problems, lines)


def cell_in_column(table, row, header):
    for c in range(table.nColumns):
        found = table.getColumnHeader(c)
        if found is not None and found.name == header:
            return table.getAccessibleAt(row, c)
    return None


def stop_running_download(window, grid, download, problems, lines):
    """Queues the largest sample and stops it with its row's Stop button, pressed through the
    bus as a screen reader's user would: the button must read as a button and stop the download."""
    # The option button's description is the sample's address, typed into the address box.
    option = find(window, lambda n: n.getRole() == pyatspi.ROLE_RADIO_BUTTON and n.name.startswith("Win-XP"))
    address = find(window, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Download file")
    if option is None or address is None:
        problems.append("the largest sample's option button or the address box was not found")
        return
    address.queryEditableText().setTextContents(option.description)
    press(download)
    table = grid.queryTable()

    def status_is(text):
        return lambda: table.nRows >= 2 and cell_in_column(table, 1, "Status").name == text
    if not wait_for(status_is("Downloading")):
        second = ["%s=%r" % (h, cell_in_column(table, 1, h).name) for h in ("From URL", "Status")] \
            if table.nRows >= 2 else []
        problems.append("the second download did not start: %d rows %s" % (table.nRows, " ".join(second)))
        return
    stop = table.getAccessibleAt(1, table.nColumns - 1)
    if stop.getRole() != pyatspi.ROLE_PUSH_BUTTON:
        problems.append("the grid's Stop cell reads as a %s, not a button" % stop.getRoleName())
        return
    press(stop)
    if not wait_for(status_is("Interrupted")):
        problems.append("pressing the Stop button through the bus did not stop the download")
        return
    lines.append("  row 2: Stop pressed through the bus; Status: %r" % cell_in_column(table, 1, "Status").name)


def main():
    app = find_app("tessaly")
    if app is None:
        print("Tessaly did not appear on the accessibility bus", file=sys.stderr)
        return 1
    problems, lines = [], []
    walk(app, 0, problems, lines)
    read_download_window(app, problems, lines)
    print("\n".join(lines))
    if problems:
        print("\n".join("problem: " + p for p in problems), file=sys.stderr)
        return 1
    print("every control has a name (%d listed)" % len(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
