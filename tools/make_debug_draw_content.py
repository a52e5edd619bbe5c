#!/usr/bin/env python3
"""Pad scripts of the debug views' runs (tests/main/debug_draw_outcomes.py):

  Host/DebugDraw.pad      the demo ride with --debug-draw: the bike rides
                          ahead over the level's skin for the collision view,
                          then turns hard and crashes.
  Host/DevMenuBack.pad    from the main menu into the developer menu (the
                          developer item, with --dev-menu), the position
                          switch toggled, and B back to the main menu.
"""

DEBUG_DRAW_PAD = """\
# The debug views over the demo ride (--skip-menus
# --debug-draw=collision,boxes,textures,stats --frames=360
# --pad-script=Content/Host/DebugDraw.pad).
0.0 0 insert
0.5 0 press A
2.5 0 stick LX -32000
3.5 0 stick LX 0
5.0 0 release A
"""

DEV_MENU_BACK_PAD = """\
# The developer menu left with B (--dev-menu
# --frontend-state=ID_MAINMENU_STATE --frames=300
# --pad-script=Content/Host/DevMenuBack.pad): up to the developer item, in,
# up round the list's top to "Show Pos", toggled, and back.
0.0 0 insert
1.0 0 press UP
1.1 0 release UP
2.0 0 press A
2.1 0 release A
3.0 0 press UP
3.1 0 release UP
3.3 0 press UP
3.4 0 release UP
3.6 0 press UP
3.7 0 release UP
4.0 0 press A
4.1 0 release A
4.5 0 press B
4.6 0 release B
"""


def main(write):
    write("Host/DebugDraw.pad", DEBUG_DRAW_PAD.encode("ascii"))
    write("Host/DevMenuBack.pad", DEV_MENU_BACK_PAD.encode("ascii"))


if __name__ == "__main__":
    import os
    content = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Content")

    def write_file(name, data):
        with open(os.path.join(content, name), "wb") as out:
            out.write(data)

    main(write_file)
