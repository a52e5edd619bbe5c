#!/usr/bin/python3
"""The inspector tour's pad script, written into Content/ by
make_play_tour_content.py (called at the end of its main):

  Host/TourInspector.pad   the demo ride with the debug inspector shown
                        (--skip-menus --inspector): pad 1 opens the view's
                        RenderCamera, edits FogStart and switches Fog off,
                        steps the page through Move and Size, moves and
                        sizes it, takes it back to Debug with A and closes
                        both pages with B; pad 0 presses A, B, DOWN and Y
                        meanwhile, which the pages must not take.
"""

INSPECTOR_PAD = """\
# The debug inspector in play (--skip-menus --inspector --frames=600
# --pad-script=Content/Host/TourInspector.pad).
0.0 0 insert
0.0 1 insert
# Up and down on the root page's one row; the row opens its fields, and A
# again edits FogStart.
0.5 1 press UP
0.6 1 release UP
0.7 1 press DOWN
0.8 1 release DOWN
1.0 1 press A
1.1 1 release A
1.2 0 press A
1.3 0 release A
1.5 1 press A
1.6 1 release A
1.8 1 press RIGHT
1.9 1 release RIGHT
2.0 0 press B
2.1 0 release B
2.1 1 press RIGHT
2.2 1 release RIGHT
2.5 1 press B
2.6 1 release B
# Down to Fog (the sixth row), switched off.
3.0 1 press DOWN
3.1 0 press DOWN
3.1 1 release DOWN
3.2 0 release DOWN
3.3 1 press DOWN
3.4 1 release DOWN
3.6 1 press DOWN
3.7 1 release DOWN
3.9 1 press DOWN
4.0 1 release DOWN
4.2 1 press DOWN
4.3 1 release DOWN
4.5 1 press A
4.6 1 release A
4.8 1 press DOWN
4.9 1 release DOWN
5.1 1 press B
5.2 1 release B
# Move, then Size (Y steps the mode), back to Debug with A.
6.0 1 press Y
6.1 0 press Y
6.1 1 release Y
6.2 0 release Y
6.3 1 press RIGHT
6.4 1 release RIGHT
6.6 1 press UP
6.7 1 release UP
6.9 1 press Y
7.0 1 release Y
7.2 1 press LEFT
7.3 1 release LEFT
7.5 1 press DOWN
7.6 1 release DOWN
8.2 1 press A
8.3 1 release A
# B closes the nested page, then hides the root page.
8.6 1 press B
8.7 1 release B
9.0 1 press B
9.1 1 release B
"""


def main(write):
    write("Host/TourInspector.pad", INSPECTOR_PAD.encode("ascii"))
