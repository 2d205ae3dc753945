#!/bin/sh
# figtool draws figures without the editor: its program holds the figure
# window's drawing and none of the editor's menus, commands, undo, recovery
# or its scripted test host.
set -eu
symbols=$(nm -C "$1")
echo "$symbols" | grep -q 'figtool::figure_window_pixels' || {
    echo "no figure window drawing in $1 (nm gave no symbols?)"
    exit 1
}
found=$(echo "$symbols" | grep -E ' (c_menu|insert_command|begin_editing_session|open_recovery|start_editor|undo_step)\b|ScriptedHost' || true)
if [ -n "$found" ]; then
    echo "$1 links editor code:"
    echo "$found"
    exit 1
fi
echo "1 passed, 0 failed"
