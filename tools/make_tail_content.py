#!/usr/bin/python3
"""The pad scripts of the rarer turns' runs (tests/main/tail_outcomes.py),
written into Content/ by make_play_tour_content.py (called at the end of its
main):

  Host/TailOptionsSave.pad   on the options page the pad steps down to its
                             Save item and takes it: the save dialog opens
                             with saving switched on
                             (--frontend-state=ID_OPTIONSELECT_STATE)
"""

# Four steps down from the first item reach Save (the fifth).
OPTIONS_SAVE_PAD = """\
# The options page's Save (--frontend-state=ID_OPTIONSELECT_STATE --frames=480
# --pad-script=Content/Host/TailOptionsSave.pad).
0.0 0 insert
2.0 0 press DOWN
2.1 0 release DOWN
2.5 0 press DOWN
2.6 0 release DOWN
3.0 0 press DOWN
3.1 0 release DOWN
3.5 0 press DOWN
3.6 0 release DOWN
4.5 0 press A
4.6 0 release A
"""


def main(write):
    write("Host/TailOptionsSave.pad", OPTIONS_SAVE_PAD.encode("ascii"))
