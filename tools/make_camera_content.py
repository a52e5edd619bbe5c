"""The follow camera's settings: Settings/FollowCameraSettings.xml.

"CameraDefaults" holds every one of the 37 values; each "Camera" entry is
named as a vehicle's camera settings name and repeats them with its own
changes (the demo dirt bike's parameter files name "DirtBike" and "Dirt", Voviv's
truck "VovivTruck").
"""

KEYS = [
    ("ExtraDistanceFactorInHalfPipe", 2.0),
    ("CollisionRadius", 0.4),
    ("MaxCamCollDistanceNear", 1.0),
    ("MaxCamCollDistanceFar", 3.0),
    ("HalfPipeSwingAngle", 20.0),
    ("MovingHorizonFactor", 0.2),
    ("TweakFwdRateScale", 1.5),
    ("TweakRightRateScale", 120.0),
    ("TweakAutoFollowAngle", 45.0),
    ("TweakRangeScale", 0.5),
    ("TargetPosTimescale", 0.05),
    ("LookOriTimescale", 0.4),
    ("TurnLookMaxAngle", 10.0),
    ("TurnLookTimescale", 0.3),
    ("ExtraOffsetTimescale", 0.5),
    ("CamPosTimescale", 0.1),
    ("CamSmoothingLookaheadFrac", 0.5),
    ("LookPosHeightOffset", 1.0),
    ("HalfPipeInRate", 4.0),
    ("HalfPipeOutRate", 1.0),
    ("AngleZoom", 1.5),
    ("DistanceToTarget", 4.5),
    ("SpeedMultiplier", 0.4),
    ("Height", 1.0),
    ("LensParamStopped1", 0.8),
    ("LensParamStopped2", 0.1),
    ("LensParamMoving1", 0.9),
    ("LensParamMoving2", 0.15),
    ("LensParamSpeed", 30.0),
    ("SplitDistanceToTarget", 3.5),
    ("SplitSpeedMultiplier", 0.3),
    ("SplitHeight", 0.8),
    ("SplitLensParamStopped1", 0.7),
    ("SplitLensParamStopped2", 0.1),
    ("SplitLensParamMoving1", 0.8),
    ("SplitLensParamMoving2", 0.15),
    ("SplitLensParamSpeed", 30.0),
]

# The vehicles' own sets: their changes over the defaults.
CAMERAS = [
    ("DirtBike", {"DistanceToTarget": 4.0, "Height": 1.2}),
    ("Dirt", {"DistanceToTarget": 4.0, "Height": 1.2}),
    # Voviv's truck is long and tall: the camera stands further back and higher.
    ("VovivTruck", {"DistanceToTarget": 6.5, "Height": 1.8, "SplitDistanceToTarget": 6.0, "SplitHeight": 1.7}),
]


def attributes(values, indent):
    parts = ['%s="%g"' % (key, values.get(key, value)) for key, value in KEYS]
    lines, line = [], ""
    for part in parts:
        if line and len(line) + len(part) > 100:
            lines.append(line)
            line = ""
        line = (line + " " + part) if line else part
    lines.append(line)
    return ("\n" + indent).join(lines)


def settings_xml():
    out = ['<Root FileVersion="1.0">']
    out.append("  <CameraDefaults " + attributes({}, "      ") + " />")
    for name, changes in CAMERAS:
        out.append('  <Camera Name="%s" ' % name + attributes(changes, "      ") + " />")
    out.append("</Root>")
    return ("\n".join(out) + "\n").encode("ascii")


def main(write):
    write("Settings/FollowCameraSettings.xml", settings_xml())
