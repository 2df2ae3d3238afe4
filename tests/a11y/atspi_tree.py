#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Prints, as one JSON list, every accessible object of the running program whose process id is
# the first argument, as a screen reader reads them through AT-SPI: name, role, description,
# whether it is showing and its box on the screen. An empty list while the program has not
# registered yet.
import json
import sys

import pyatspi


def walk(node, depth, found):
    if node is None or depth > 40:
        return
    try:
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        box = None
    found.append({
        "name": node.name,
        "role": node.getRoleName(),
        "description": node.description,
        "showing": node.getState().contains(pyatspi.STATE_SHOWING),
        "box": box,
    })
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, found)


def main():
    pid = int(sys.argv[1])
    found = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            walk(application, 0, found)
    json.dump(found, sys.stdout)


main()
