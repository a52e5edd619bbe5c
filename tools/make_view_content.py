#!/usr/bin/python3
"""The views tour's content, written into Content/ by make_tour_content.py's
main:

  Levels/Demo/Scripts/TourViews.luc   the views mission (--mission=TourViews):
                        the demo bike on the demo level with the camera
                        timer (scripts/levels/Demo/ViewTimer.lua), which
                        shows the free, the global-pose and the rider's-eye
                        cameras in turn
  Host/TourViews.pad    a short roll from the start while they show
"""

VIEWS_SCRIPT = """\
-- The views tour: one bike, the cameras shown in turn by the timer object.
StartLoadingScreen("gui/loading_demo", 0)
LoadLevel("Demo")
LoadAllSmashers(false)
CreateViewports(1)
CreateDevFreerideVehicle()
Anim.LoadDefaultDirtBikeAnims()
AddRider(0, "Riders/DemoRider")
EndLoadingScreen()
State.StartMission()
Object.CreateScriptedObject("levels/Demo/ViewTimer", 0, 0, 0)
print("Tour views: started")
"""

# A short roll from the start (the bike stops short of the low ramp), so
# that each camera shows it upright.
TOUR_VIEWS_STEPS = [(0.5, 0, "press A"), (1.2, 0, "release A")]


def main(write, checked_lua, pad_text):
    write("Levels/Demo/Scripts/TourViews.luc", checked_lua(VIEWS_SCRIPT, "TourViews.luc"))
    write("Host/TourViews.pad", pad_text("The tour's views (--mission=TourViews --frames=600 "
                                         "--pad-script=Content/Host/TourViews.pad).", [0], TOUR_VIEWS_STEPS)
          .encode("ascii"))
