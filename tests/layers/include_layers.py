#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a source file includes a header of a layer above its own.

Each folder of src/ is one layer and may include only the layers listed for it here (its
own always); the order is the one docs/developer/architecture.md describes. A folder not
listed here fails too, so a new folder is given its place on purpose.

    include_layers.py ROOT   ROOT holds src/ and tools/
"""
import pathlib
import re
import sys

ENGINE = ["text", "catalog", "settings", "hardware/provider", "hardware", "device", "monitor"]
# What each layer may include besides itself, bottom first.
USES = {
    "text": [],
    "catalog": [],
    "settings": ["text", "catalog"],
    "hardware/provider": ["text", "catalog"],
    "hardware": ["text", "catalog", "settings", "hardware/provider"],
    "device": ["text", "catalog"],
    "monitor": ["text", "catalog", "settings", "hardware/provider", "hardware", "device"],
    "app/common": ["text"],
    "app/quarneld": ENGINE + ["app/common", "app/quarneld"],
    "ui": ENGINE + ["ui"],
    "app/quarnel": ENGINE + ["ui", "app/common"],
    "tools/display-sim": ["text", "catalog", "device"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    """The longest listed layer the path lies in ("hardware/provider" before "hardware")."""
    for layer in sorted(USES, key=len, reverse=True):
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    return None


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for base in ("src", "tools"):
        for path in sorted((root / base).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c", ".in"):
                continue
            relative = path.relative_to(root / base).as_posix()
            layer = layer_of(relative if base == "src" else "tools/" + relative)
            if layer is None:
                faults.append(f"{base}/{relative}: its folder has no place among the layers")
                continue
            allowed = set(USES[layer]) | {layer}
            for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                # Only paths from src/ name a layer; a bare name is the folder's own header.
                if "/" not in header or not (root / "src" / header).exists():
                    continue
                used = layer_of(header)
                if used is not None and used not in allowed:
                    faults.append(f"{base}/{relative}: includes {header} from the layer "
                                  f"'{used}' above '{layer}'")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) up a layer" if faults else "every include stays in its layer")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
