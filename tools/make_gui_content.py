#!/usr/bin/env python3
"""Writes the pictures of the GUI's lists and modal boxes (run by
tools/make_content.py; needs Pillow, Debian package python3-pil):

  gui/popup.bog            the panel of the message box and the popup
  gui/icons_<vehicle>.bog  the vehicle select page's icon tags, one per
                           vehicle, a shape for each kind; gui/icons_locked
                           the padlock of a locked vehicle
  gui/license_plate.bog, gui/vehicle_loading.bog   the page's licence plate
                           and loading wheel (its shade is gui/shadow_mask)
  gui/gen_tint.bog         the tint behind popups and full-screen pages:
                           black, so the pages that draw it as it is (the
                           statistics page, the briefing panel) dim the
                           level rather than cover it in white
  gui/fe_arrow.bog         the arrow of the carousel and the notice's scroll
  gui/arrow_hilight.bog    the same arrow lit
  gui/goat.bog             the menu lists' item bar (clear until retextured)
  gui/garvins_t_page.bog   the torn-page bar of enabled menu items
  gui/Init/White.bog       the plain bar of the other menu items
  gui/dr_menu_bground.bog  the rush task box's panel
  gui/tatbar.bog           the rush task box's torn bars
  gui/box.bog              a task's empty box
  gui/tick.bog             a done task's tick
  Init/goat.bog            the front-end pages' default background
  gui/tyre_tread.bog       the title strip of the front-end pages
  gui/zorvex_legal_<l>, gui/dont_try_this_<l>   the legal and safety screens
                           for each language suffix (_en_US, _fr, _de, _es,
                           _it), the language written on each
  gui/sound_logo, gui/bground_start, gui/bground_texture1 and 4,
  gui/bground_virtualkeyboard, gui/deportation_clock, gui/menu_bar1
                           the other boot and main menu pictures
  gui/Storymode_<Name>     the main menu's picture of each story level
  gui/transitiondoor_left, gui/transitiondoor_right
                           the front end's doors (and the loading page's)
  gui/frontend_loading     the spinning icon behind the closed doors
  gui/character_air        the vehicle change's spinning picture
  gui/bike_chain_narrow    the loading page's chain strip (repeated)
  gui/loading_demo         the demo level's loading background
  gui/loading_bikes_anim_off, gui/loading_bikes_anim_on
                           the loading page's bikes: "rider1".."rider4",
                           "rider 5"
  gui/Extras/...           the extras' gallery pictures, thumbnails and bio
                           portraits (a coloured frame with the picture's
                           name), gui/photos_video_locked and bios_locked;
                           the frames (polaroid, film, bio_frame) and the
                           jukebox's panel, bar, boxes and ticks

and the HUD's atlases (a .bog with its .bed of named frames):

  gui/321_go               the race-start light: "wheel", "bar1on".."bar4on",
                           "bar1off".."bar4off", "goon", "gooff"
  gui/mission_bar          the mission bar: "bar", "cap"
  gui/mission_icons        the mission bars' icons: "pickup", "laps",
                           "position", "time"
  gui/nitro                the warning sign: "sign", "skull"; the nitro dial
                           and the multiplayer bars (gauge_nitro_frames)
  gui/radar                the radar: "radar", "red dot", "objectives", "up",
                           "down", "arrow"
  gui/mini_vehicle_icons   the aftertouch arrow: "arrow"; the lost combo's "cross"
  gui/temp_guage, gui/zorvex_factor   the ZF gauge's fill and logo
  gui/deportation_passport the right-hand notice's passport (its globe is
                           the map pages' gui/deportation_globe)
  gui/flags                the language page's flags: "english", "spanish",
                           "german", "french", "italian" (128 x 64 cells;
                           paletted, 8-bit indices)
  gui/fevolume             the pause menu's volume: "plus", "minus", "bar",
                           "on", "off"
  gui/chain_bones          the stats windows' segments: "bones" (the rider
                           window's), "chain" (the vehicle window's), drawn
                           white for the window to tint

and the character select page's pictures: gui/menu_bar2 (the list's
highlight bar), gui/menu_bar4 (the players' banner), gui/character_loading
(the spinning loading icon), gui/shadow_mask (the shade over the model's
side, on both select pages), gui/stats_window (the stats windows' border).
  gui/fire_smoulder        the world map marker's fire: "fire1".."fire8"
  gui/speedo               the join page's countdown digits: "0".."9"

and the world map pages' pictures: gui/map, gui/map_tile, gui/map_overlay,
gui/shadow_mask_centre, gui/city_icon, gui/race_icon, gui/locked_icon,
gui/items (the speedometer), gui/menubar_hilight, gui/burnt_paper,
gui/photo_playmovie and a picture per multiplayer kind, gui/mpgs_<kind>.

Every picture is drawn from shapes, so the output is the same on every run.
The game finds names without regard to case ("GUI/popup", "Gui\\goat"), so
all of them stand in the one gui/ folder.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_font_content import bog, box_file, paletted_bog, rectangle  # noqa: E402
import make_map_content  # noqa: E402


def need_pillow():
    try:
        from PIL import Image, ImageDraw
    except ImportError:
        sys.exit("make_gui_content: Pillow is missing (Debian package python3-pil; run this script with the "
                 "system's python3)")
    return Image, ImageDraw


GOLD = (238, 180, 3, 255)
ORANGE = (255, 118, 2, 255)
CREAM = (242, 220, 169, 255)
GREEN = (36, 189, 6, 255)


def panel(Image, ImageDraw, size, fill, border, radius):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((2, 2, size - 3, size - 3), radius=radius, fill=fill, outline=border, width=6)
    draw.rounded_rectangle((12, 12, size - 13, size - 13), radius=radius // 2, outline=border[:3] + (120,), width=2)
    return image


def arrow(Image, ImageDraw, colour):
    # Points left; the right-hand arrows are mirrored or turned by their sprites.
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    ImageDraw.Draw(image).polygon([(4, 16), (26, 3), (20, 16), (26, 29)], fill=colour)
    return image


def torn(Image, ImageDraw, width, height, colour, teeth):
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    points = [(0, height - 1), (0, height // 3)]
    for i in range(teeth + 1):
        x = i * (width - 1) // teeth
        points.append((x, height // 3 - (6 if i % 2 else 0) - (i * 7) % 5))
    points.append((width - 1, height - 1))
    draw.polygon(points, fill=colour)
    return image


def files():
    Image, ImageDraw = need_pillow()
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    add("gui/popup", panel(Image, ImageDraw, 256, (24, 20, 18, 230), GOLD, 28))
    add("gui/gen_tint", Image.new("RGBA", (16, 16), (0, 0, 0, 255)))
    add("gui/fe_arrow", arrow(Image, ImageDraw, ORANGE))
    add("gui/arrow_hilight", arrow(Image, ImageDraw, CREAM))
    add("gui/goat", Image.new("RGBA", (64, 16), (255, 255, 255, 0)))
    add("gui/garvins_t_page", torn(Image, ImageDraw, 64, 16, (205, 190, 150, 255), 8))
    add("gui/Init/White", Image.new("RGBA", (4, 4), (255, 255, 255, 255)))
    add("gui/dr_menu_bground", panel(Image, ImageDraw, 256, (60, 10, 8, 235), (206, 5, 5, 255), 12))
    add("gui/tatbar", torn(Image, ImageDraw, 512, 128, (30, 24, 20, 240), 24))
    box = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    ImageDraw.Draw(box).rectangle((4, 4, 27, 27), outline=CREAM, width=3)
    add("gui/box", box)
    tick = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    ImageDraw.Draw(tick).line([(7, 17), (13, 24), (26, 6)], fill=GREEN, width=5)
    add("gui/tick", tick)
    add("Init/goat", page_background(Image, ImageDraw))
    add("gui/tyre_tread", tyre_tread(Image, ImageDraw))
    out.extend(hud_atlases(Image, ImageDraw))
    out.extend(boot_and_menu_pictures(Image, ImageDraw))
    out.extend(loading_files(Image, ImageDraw))
    out.extend(option_and_profile_pictures(Image, ImageDraw))
    out.extend(screen_pictures(Image, ImageDraw))
    out.extend(pause_menu_files(Image, ImageDraw))
    out.extend(select_page_files(Image, ImageDraw))
    out.extend(world_map_files(Image, ImageDraw))
    out.extend(vehicle_select_pictures(Image, ImageDraw))
    out.extend(extras_pictures(Image, ImageDraw))
    out.extend(make_map_content.gui_files(Image, ImageDraw, bog, panel, CREAM, GOLD, DARK, RED, ORANGE))
    out.extend(trick_display_files(Image, ImageDraw))
    return out


# ---- The HUD's atlases ---------------------------------------------------------------------------

RED = (206, 5, 5, 255)
DARK = (30, 24, 20, 230)


def atlas(Image, name, frames, width, store=bog):
    """frames: (frame name, image), packed in rows two texels apart; store
    writes the sheet (paletted_bog for a sheet of few colours)."""
    x, y, row, boxes, placed = 2, 2, 0, [], []
    for frame, image in frames:
        w, h = image.size
        if x + w + 2 > width:
            x, y, row = 2, y + row + 2, 0
        placed.append((image, x, y))
        boxes.append((frame, rectangle(x, y, w, h), -1))
        x, row = x + w + 2, max(row, h)
    height = 1
    while height < y + row + 2:
        height *= 2
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for image, px, py in placed:
        sheet.paste(image, (px, py))
    base = os.path.basename(name)
    return [(name + ".bog", store(sheet)), (name + ".bed", box_file(base, width, height, boxes))]


def hud_atlases(Image, ImageDraw):
    out = []

    def shape(size, draw_it):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        draw_it(ImageDraw.Draw(image), size)
        return image

    wheel = shape((103, 102), lambda d, s: d.ellipse((2, 2, s[0] - 3, s[1] - 3), fill=DARK, outline=GOLD, width=4))
    light = []
    for n, (w, h) in enumerate([(49, 40), (40, 48), (49, 38), (39, 48)], 1):
        for state, colour in (("on", RED), ("off", (70, 20, 20, 255))):
            light.append(("bar%d%s" % (n, state),
                          shape((w, h), lambda d, s, c=colour: d.rounded_rectangle((1, 1, s[0] - 2, s[1] - 2),
                                                                                    radius=6, fill=c))))
    light.sort(key=lambda f: (f[0].endswith("off"), f[0]))
    go_on = shape((27, 26), lambda d, s: d.ellipse((0, 0, s[0] - 1, s[1] - 1), fill=GREEN))
    go_off = shape((27, 26), lambda d, s: d.ellipse((0, 0, s[0] - 1, s[1] - 1), fill=(20, 60, 10, 255)))
    out += atlas(Image, "gui/321_go", [("wheel", wheel)] + light + [("goon", go_on), ("gooff", go_off)], 256)

    bar = shape((130, 21), lambda d, s: d.rectangle((0, 0, s[0] - 1, s[1] - 1), fill=DARK, outline=GOLD, width=2))
    cap = shape((15, 21), lambda d, s: d.polygon([(0, 0), (s[0] - 1, s[1] // 2), (0, s[1] - 1)], fill=GOLD))
    out += atlas(Image, "gui/mission_bar", [("bar", bar), ("cap", cap)], 256)

    pickup = shape((21, 28), lambda d, s: d.polygon([(10, 0), (20, 14), (10, 27), (0, 14)], fill=CREAM))
    out += atlas(Image, "gui/mission_icons", [("pickup", pickup)] + gauge_mission_icons(Image, ImageDraw), 128)

    sign = shape((64, 52), lambda d, s: d.polygon([(32, 1), (62, 50), (2, 50)], fill=(255, 255, 255, 255)))

    def skull_draw(d, s):
        d.ellipse((3, 4, 34, 34), fill=(255, 255, 255, 255))
        d.rectangle((10, 30, 27, 46), fill=(255, 255, 255, 255))
        d.ellipse((9, 14, 17, 23), fill=(0, 0, 0, 255))
        d.ellipse((20, 14, 28, 23), fill=(0, 0, 0, 255))

    out += atlas(Image, "gui/nitro", [("sign", sign), ("skull", shape((38, 52), skull_draw))] +
                 gauge_nitro_frames(Image, ImageDraw), 256)

    arrow_up = shape((39, 23), lambda d, s: d.polygon([(19, 0), (38, 22), (0, 22)], fill=ORANGE))
    cross = shape((78, 39), lambda d, s: (d.line([(20, 2), (58, 36)], fill=RED, width=8),
                                          d.line([(58, 2), (20, 36)], fill=RED, width=8)))
    out += atlas(Image, "gui/mini_vehicle_icons", [("arrow", arrow_up)] + window_frames(Image, ImageDraw) +
                 [("cross", cross)], 512)
    out += gauge_pictures(Image, ImageDraw)
    out += brief_pictures(Image, ImageDraw)
    return out


def brief_pictures(Image, ImageDraw):
    """The briefing panel's picture of an objective, named by level, picture
    and slide: the demo level's objectives (level 0, picture 0), for a story
    task and a rush task: a rider jumping off a ramp at dusk."""
    def slide(d, s):
        w, h = s
        for y in range(h):
            t = y / float(h)
            d.line([(0, y), (w, y)], fill=(int(40 + 180 * t), int(60 + 60 * t), int(120 - 40 * t), 255))
        d.rectangle((0, h * 3 // 4, w, h), fill=(70, 52, 36, 255))
        d.polygon([(20, h * 3 // 4), (110, h * 3 // 4), (110, h // 2 + 10)], fill=(150, 120, 80, 255))
        d.line([(110, h // 2 + 10), (110, h * 3 // 4)], fill=(90, 70, 50, 255), width=3)
        # The bike in the air: two wheels, a frame, the rider.
        d.ellipse((150, 70, 180, 100), outline=(20, 20, 20, 255), width=5)
        d.ellipse((200, 58, 230, 88), outline=(20, 20, 20, 255), width=5)
        d.polygon([(165, 85), (215, 73), (200, 60), (172, 68)], fill=(200, 40, 30, 255))
        d.line([(188, 64), (194, 40)], fill=CREAM, width=7)
        d.ellipse((188, 26, 204, 42), fill=(230, 230, 230, 255))
        for i in range(3):
            d.arc((100 + 14 * i, 40 + 10 * i, 230 - 10 * i, 150), 200, 250, fill=CREAM, width=2)
    # Drawn at 256 and kept at 128: the panel shows it at about 256 x 211.
    picture = _shape(Image, ImageDraw, (256, 256), slide).resize((128, 128), Image.LANCZOS)
    return [("gui/brief/%s_00_00_01.bog" % kind, bog(picture)) for kind in ("brief", "rush")]


# ---- The HUD's gauges: nitro dial, ZF gauge, radar, laps icons, globe ------------------------------

def _shape(Image, ImageDraw, size, draw_it):
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw_it(ImageDraw.Draw(image), size)
    return image


def gauge_mission_icons(Image, ImageDraw):
    """The laps bar's icons: "laps" (a flag), "position" (a podium), "time"
    (a clock face)."""
    def flag(d, s):
        d.line([(3, 1), (3, s[1] - 1)], fill=CREAM, width=2)
        for i in range(4):
            for j in range(3):
                if (i + j) % 2 == 0:
                    d.rectangle((5 + i * 5, 2 + j * 4, 9 + i * 5, 5 + j * 4), fill=CREAM)

    def podium(d, s):
        d.rectangle((1, 14, 10, s[1] - 1), fill=CREAM)
        d.rectangle((11, 6, 21, s[1] - 1), fill=GOLD)
        d.rectangle((22, 18, s[0] - 1, s[1] - 1), fill=CREAM)

    def clock(d, s):
        d.ellipse((1, 1, s[0] - 2, s[1] - 2), outline=CREAM, width=3)
        d.line([(s[0] // 2, s[1] // 2), (s[0] // 2, 5)], fill=CREAM, width=2)
        d.line([(s[0] // 2, s[1] // 2), (s[0] - 6, s[1] // 2)], fill=CREAM, width=2)

    return [("laps", _shape(Image, ImageDraw, (26, 21), flag)),
            ("position", _shape(Image, ImageDraw, (32, 29), podium)),
            ("time", _shape(Image, ImageDraw, (21, 23), clock))]


def gauge_nitro_frames(Image, ImageDraw):
    """The nitro dial's frames of "gui/nitro": "dial case", "segments",
    "needle", "alpha", "bar", "balance bar", "arrow", "nitro1".."nitro21"
    (the ring's segments, green to red), the split-screen strip "mp nitro"
    and "mp nitro1".."mp nitro10", the multiplayer bars "mp bar", "mp cap
    left", "mp skull" and the split-time icon "time difference"."""
    shape = lambda size, draw_it: _shape(Image, ImageDraw, size, draw_it)  # noqa: E731
    frames = [
        # The case and the dial leave the ring of segments (radius 32 to 44
        # about the centre) clear: both are drawn over it.
        ("dial case", shape((100, 100), lambda d, s: (d.ellipse((1, 1, 98, 98), outline=GOLD, width=5),
                                                      d.line([(50, 1), (50, 5)], fill=CREAM, width=3)))),
        ("segments", shape((88, 88), lambda d, s: (d.ellipse((0, 0, 87, 87), outline=(90, 80, 70, 255), width=2),
                                                   d.ellipse((14, 14, 73, 73), fill=DARK)))),
        ("needle", shape((8, 40), lambda d, s: d.polygon([(4, 0), (7, 39), (0, 39)], fill=ORANGE))),
        ("alpha", shape((48, 48), lambda d, s: d.ellipse((8, 8, 39, 39), fill=(255, 255, 255, 70)))),
        ("bar", shape((12, 84), lambda d, s: d.rectangle((1, 1, 10, 82), fill=DARK, outline=GOLD, width=2))),
        ("balance bar", shape((24, 149), lambda d, s: d.rectangle((4, 1, 19, 147), fill=(40, 120, 40, 200),
                                                                 outline=CREAM, width=2))),
        ("arrow", shape((19, 19), lambda d, s: d.polygon([(0, 0), (18, 9), (0, 18)], fill=GOLD))),
        # Drawn over its segments: an outline only.
        ("mp nitro", shape((190, 26), lambda d, s: d.rounded_rectangle((0, 0, 189, 25), radius=6, outline=GOLD,
                                                                      width=2))),
        ("mp bar", shape((121, 13), lambda d, s: d.rectangle((0, 0, 120, 12), fill=DARK, outline=CREAM, width=1))),
        ("mp cap left", shape((10, 13), lambda d, s: d.polygon([(0, 0), (9, 6), (0, 12)], fill=CREAM))),
        ("mp skull", shape((36, 37), lambda d, s: (d.ellipse((4, 2, 31, 28), fill=CREAM),
                                                    d.rectangle((10, 24, 25, 35), fill=CREAM),
                                                    d.ellipse((9, 10, 16, 18), fill=(0, 0, 0, 255)),
                                                    d.ellipse((19, 10, 26, 18), fill=(0, 0, 0, 255))))),
        ("time difference", shape((62, 52), lambda d, s: (d.ellipse((6, 1, 55, 50), fill=DARK, outline=GREEN, width=4),
                                                           d.line([(31, 25), (31, 8)], fill=CREAM, width=3),
                                                           d.line([(31, 25), (45, 25)], fill=CREAM, width=3)))),
    ]
    for i in range(1, 22):
        t = (i - 1) / 20.0
        colour = (int(40 + 200 * t), int(220 - 180 * t), 20, 255)
        frames.append(("nitro%d" % i, shape((11, 11), lambda d, s, c=colour: d.rectangle((0, 0, 10, 10), fill=c))))
    for i in range(1, 11):
        t = (i - 1) / 9.0
        colour = (int(40 + 200 * t), int(220 - 180 * t), 20, 255)
        frames.append(("mp nitro%d" % i, shape((14, 14), lambda d, s, c=colour: d.rectangle((0, 0, 13, 13), fill=c))))
    return frames


def gauge_pictures(Image, ImageDraw):
    """gui/temp_guage (the ZF fill, white for the tier colour), gui/zorvex_factor
    (the ZF logo), the radar atlas gui/radar ("radar", "red dot", "objectives",
    "up", "down", "arrow") and gui/deportation_passport (the globe is the
    map pages')."""
    out = []
    shape = lambda size, draw_it: _shape(Image, ImageDraw, size, draw_it)  # noqa: E731

    # The gauge stands 43 pixels left of the screen's edge in single view
    # (its own place and the HUD's shift for it): the art keeps that margin
    # so the logo is whole on the picture.
    margin = 30

    def fill(d, s):
        for x in range(30 + margin, 200):
            a = int(255 * min(1.0, (x - 30 - margin) / 40.0))
            d.line([(x, 10), (x, 22)], fill=(255, 255, 255, a))
    out.append(("gui/temp_guage.bog", bog(shape((256, 32), fill))))

    def logo(d, s):
        m = margin
        d.rounded_rectangle((22 + m, 30, 120 + m, 98), radius=10, fill=DARK, outline=GOLD, width=4)
        d.line([(40 + m, 44), (100 + m, 44), (40 + m, 84), (100 + m, 84)], fill=ORANGE, width=8)
        d.line([(108 + m, 44), (108 + m, 84)], fill=GOLD, width=6)
        d.line([(108 + m, 44), (118 + m, 44)], fill=GOLD, width=6)
        d.line([(108 + m, 62), (116 + m, 62)], fill=GOLD, width=6)
    out.append(("gui/zorvex_factor.bog", bog(shape((256, 128), logo))))

    radar = [
        ("radar", shape((104, 104), lambda d, s: (d.ellipse((1, 1, 102, 102), fill=(20, 40, 20, 170),
                                                            outline=GREEN, width=3),
                                                  d.ellipse((30, 30, 73, 73), outline=(36, 189, 6, 120), width=1)))),
        ("red dot", shape((8, 8), lambda d, s: d.ellipse((0, 0, 7, 7), fill=RED))),
        ("objectives", shape((9, 9), lambda d, s: d.rectangle((0, 0, 8, 8), fill=GOLD))),
        ("up", shape((13, 12), lambda d, s: d.polygon([(6, 0), (12, 11), (0, 11)], fill=GOLD))),
        ("down", shape((13, 12), lambda d, s: d.polygon([(0, 0), (12, 0), (6, 11)], fill=GOLD))),
        ("arrow", shape((8, 7), lambda d, s: d.polygon([(4, 0), (7, 6), (0, 6)], fill=ORANGE))),
    ]
    out += atlas(Image, "gui/radar", radar, 128)

    def passport(d, s):
        d.rectangle((2, 10, 61, 117), fill=(120, 20, 30, 255), outline=GOLD, width=2)
        d.ellipse((18, 40, 45, 67), outline=GOLD, width=2)
    out.append(("gui/deportation_passport.bog", bog(shape((64, 128), passport))))
    return out


# ---- The boot screens and the main menu ----------------------------------------------------------

# The language suffixes of the localised screens and the language each
# names, as written on the picture.
LANGUAGE_SUFFIXES = [("_en_US", "English"), ("_fr", "Francais"), ("_de", "Deutsch"), ("_es", "Espanol"),
                     ("_it", "Italiano")]
FLAG_CELLS = [("english", [(200, 16, 46), (255, 255, 255), (1, 33, 105)]),
              ("spanish", [(170, 21, 27), (241, 191, 0), (170, 21, 27)]),
              ("german", [(0, 0, 0), (221, 0, 0), (255, 206, 0)]),
              ("french", [(0, 35, 149), (255, 255, 255), (237, 41, 57)]),
              ("italian", [(0, 146, 70), (255, 255, 255), (206, 43, 55)])]
# The story levels of Settings/GameProgression.xml.
STORY_LEVELS = make_map_content.LEVEL_NAMES


def boot_and_menu_pictures(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    def screen(fill, lines, frame):
        # A 256 x 192 screen: a frame and centred lines of the default font.
        image = Image.new("RGBA", (256, 192), fill)
        draw = ImageDraw.Draw(image)
        draw.rectangle((6, 6, 249, 185), outline=frame, width=3)
        for n, text in enumerate(lines):
            width = draw.textlength(text)
            draw.text(((256 - width) / 2, 60 + 24 * n), text, fill=CREAM)
        return image

    def gradient(top, bottom, size=(128, 128)):
        image = Image.new("RGBA", size, top)
        draw = ImageDraw.Draw(image)
        for y in range(size[1]):
            colour = tuple(top[c] + (bottom[c] - top[c]) * y // (size[1] - 1) for c in range(3)) + (255,)
            draw.line([(0, y), (size[0] - 1, y)], fill=colour)
        return image

    for suffix, language in LANGUAGE_SUFFIXES:
        add("gui/zorvex_legal" + suffix, screen((16, 14, 12, 255), ["ZORVEX", "All rights reserved", language], GOLD))
        add("gui/dont_try_this" + suffix,
            screen((60, 8, 6, 255), ["Stunts are done by", "trained riders.", "Don't try this at home.", language],
                   RED))
    add("gui/sound_logo", screen((0, 0, 0, 255), ["SURROUND SOUND"], CREAM))
    add("gui/bground_texture1", gradient((40, 34, 30), (8, 6, 5)))
    add("gui/bground_texture4", gradient((30, 36, 48), (6, 6, 10)))
    add("gui/bground_start", screen((12, 10, 8, 255), ["ZORVEX"], ORANGE))
    add("gui/bground_virtualkeyboard", panel(Image, ImageDraw, 256, (24, 20, 18, 230), GOLD, 20))
    add("gui/deportation_clock", clock_face(Image, ImageDraw))
    add("gui/menu_bar1", torn(Image, ImageDraw, 256, 32, (30, 24, 20, 240), 12))
    for level in STORY_LEVELS:
        add("gui/Storymode_" + level, screen((34, 40, 30, 255), [level.upper()], GOLD))

    cells = []
    for name, stripes in FLAG_CELLS:
        flag = Image.new("RGBA", (128, 64), (0, 0, 0, 255))
        draw = ImageDraw.Draw(flag)
        for n, colour in enumerate(stripes):
            draw.rectangle((n * 128 // 3, 0, (n + 1) * 128 // 3 - 1, 63), fill=colour + (255,))
        draw.rectangle((0, 0, 127, 63), outline=CREAM, width=2)
        cells.append((name, flag))
    # Flat stripes: the sheet is stored paletted.
    out += atlas(Image, "gui/flags", cells, 256, paletted_bog)

    return out


def clock_face(Image, ImageDraw):
    image = Image.new("RGBA", (128, 128), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((4, 4, 123, 123), fill=DARK, outline=GOLD, width=6)
    # The hands stop short of the centre, where the page draws its countdown digit.
    draw.line([(64, 40), (64, 18)], fill=CREAM, width=5)
    draw.line([(88, 64), (104, 64)], fill=CREAM, width=5)
    return image


def page_background(Image, ImageDraw):
    # Dark red at the top to near black at the bottom.
    image = Image.new("RGBA", (128, 128), (0, 0, 0, 255))
    draw = ImageDraw.Draw(image)
    for y in range(128):
        draw.line([(0, y), (127, y)], fill=(90 - y * 70 // 127, 16 - y * 12 // 127, 10 - y * 8 // 127, 255))
    return image


def tyre_tread(Image, ImageDraw):
    # A dark strip with slanted tread blocks.
    image = Image.new("RGBA", (256, 64), (20, 18, 16, 230))
    draw = ImageDraw.Draw(image)
    for x in range(-16, 256, 24):
        draw.polygon([(x, 8), (x + 12, 8), (x + 24, 56), (x + 12, 56)], fill=(52, 48, 44, 255))
    draw.line([(0, 2), (255, 2)], fill=ORANGE, width=3)
    draw.line([(0, 61), (255, 61)], fill=ORANGE, width=3)
    return image


# ---- The loading pages and the doors ---------------------------------------------------------

STEEL = (70, 74, 80, 255)
RIVET = (150, 154, 160, 255)


def door(Image, ImageDraw, edge_at_bottom):
    # A steel plate with rivets and a hazard edge where the two doors meet.
    image = Image.new("RGBA", (128, 128), STEEL)
    draw = ImageDraw.Draw(image)
    for y in range(8, 120, 24):
        for x in range(8, 128, 24):
            draw.ellipse((x - 2, y - 2, x + 2, y + 2), fill=RIVET)
    y0 = 112 if edge_at_bottom else 0
    for x in range(-16, 128, 16):
        draw.polygon([(x, y0 + 16), (x + 8, y0 + 16), (x + 24, y0), (x + 16, y0)], fill=GOLD)
    return image


def cog(Image, ImageDraw, size, colour):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    c, r = size / 2, size * 0.3
    for i in range(8):
        draw.regular_polygon((c, c, r * 1.35), 4, rotation=i * 11.25, fill=colour)
    draw.ellipse((c - r, c - r, c + r, c + r), fill=colour)
    draw.ellipse((c - r / 3, c - r / 3, c + r / 3, c + r / 3), fill=(0, 0, 0, 0))
    return image


def small_bike(Image, ImageDraw, colour):
    image = Image.new("RGBA", (22, 25), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((0, 15, 9, 24), outline=colour, width=2)
    draw.ellipse((12, 15, 21, 24), outline=colour, width=2)
    draw.line([(4, 19), (9, 11), (16, 11), (17, 19)], fill=colour, width=2)
    draw.ellipse((9, 2, 14, 7), fill=colour)
    draw.line([(11, 7), (10, 11)], fill=colour, width=2)
    return image


def loading_files(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    add("gui/transitiondoor_left", door(Image, ImageDraw, True))
    add("gui/transitiondoor_right", door(Image, ImageDraw, False).transpose(Image.FLIP_LEFT_RIGHT))
    add("gui/frontend_loading", cog(Image, ImageDraw, 64, GOLD))
    add("gui/character_air", cog(Image, ImageDraw, 64, CREAM))
    chain = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    chain_draw = ImageDraw.Draw(chain)
    chain_draw.rounded_rectangle((1, 11, 20, 21), radius=5, outline=RIVET, width=3)
    chain_draw.line([(18, 16), (31, 16)], fill=RIVET, width=3)
    add("gui/bike_chain_narrow", chain)
    # The demo level's loading background: dark, with a band of road.
    background = Image.new("RGBA", (128, 128), (16, 12, 10, 255))
    ImageDraw.Draw(background).rectangle((0, 70, 127, 96), fill=(48, 40, 34, 255))
    add("gui/loading_demo", background)
    names = ["rider1", "rider2", "rider3", "rider4", "rider 5"]
    off = [(name, small_bike(Image, ImageDraw, (90, 84, 78, 255))) for name in names]
    on = [(name, small_bike(Image, ImageDraw, GOLD)) for name in names]
    out += atlas(Image, "gui/loading_bikes_anim_off", off, 128)
    out += atlas(Image, "gui/loading_bikes_anim_on", on, 128)
    return out


# ---- The option, profile and keyboard pages -------------------------------------------------

# The rider heads of the profile window, by rider number 1 to 16.
PROFILE_HEADS = ["quillo", "heskett", "vellum", "morcar", "jolter", "qz9", "quint", "tobin", "crash", "tyq",
                 "wendel", "kelto", "tesk", "yzo", "dask", "devil"]


def option_and_profile_pictures(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    def plate(size, fill, outline, width=3):
        image = Image.new("RGBA", size, fill)
        ImageDraw.Draw(image).rectangle((0, 0, size[0] - 1, size[1] - 1), outline=outline, width=width)
        return image

    def chain(links):
        image = Image.new("RGBA", (128, 64), (0, 0, 0, 0))
        draw = ImageDraw.Draw(image)
        for x in range(0, 128, 128 // links):
            draw.rounded_rectangle((x + 2, 22, x + 128 // links - 2, 42), radius=8, outline=links_colour, width=4)
        return image

    links_colour = (120, 120, 126, 255)
    add("gui/bground_texture2", plate((128, 128), (34, 22, 16, 255), (70, 44, 24, 255), 1))
    add("gui/bground_texture3", plate((128, 128), (18, 22, 30, 255), (40, 48, 64, 255), 1))
    add("gui/bike_chain", chain(4))
    wire = Image.new("RGBA", (128, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(wire)
    draw.line([(0, 32), (127, 32)], fill=links_colour, width=3)
    for x in range(8, 128, 24):
        draw.line([(x - 5, 26), (x + 5, 38)], fill=links_colour, width=2)
        draw.line([(x - 5, 38), (x + 5, 26)], fill=links_colour, width=2)
    add("gui/barbed_wire", wire)
    add("gui/profile_window", panel(Image, ImageDraw, 256, (24, 20, 18, 230), GOLD, 16))
    empty = Image.new("RGBA", (128, 64), (0, 0, 0, 0))
    ImageDraw.Draw(empty).rounded_rectangle((30, 4, 97, 59), radius=10, outline=CREAM, width=3)
    add("gui/profile_empty", empty)
    full = Image.new("RGBA", (128, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(full)
    draw.rounded_rectangle((30, 4, 97, 59), radius=10, fill=(60, 40, 10, 255), outline=GOLD, width=3)
    draw.ellipse((52, 12, 75, 35), fill=CREAM)
    draw.rectangle((46, 38, 81, 54), fill=CREAM)
    add("gui/profile_full", full)
    heads = []
    for n, name in enumerate(PROFILE_HEADS):
        head = Image.new("RGBA", (40, 56), (0, 0, 0, 0))
        draw = ImageDraw.Draw(head)
        hue = ((n * 53) % 200 + 40, (n * 97) % 160 + 60, (n * 31) % 180 + 50, 255)
        draw.ellipse((6, 4, 33, 35), fill=hue, outline=CREAM, width=2)
        draw.rectangle((10, 38, 29, 53), fill=hue)
        heads.append((name, head))
    out += atlas(Image, "gui/profile_heads", heads, 256)
    add("gui/input_box", plate((128, 16), (10, 8, 6, 230), GOLD, 1))
    add("gui/key_on", plate((32, 32), (46, 40, 34, 255), CREAM, 2))
    add("gui/key_ext_on", plate((128, 32), (46, 40, 34, 255), CREAM, 2))
    bar = Image.new("RGBA", (128, 32), (20, 18, 16, 230))
    ImageDraw.Draw(bar).rectangle((0, 0, 127, 31), outline=GOLD, width=2)
    plus = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
    ImageDraw.Draw(plus).line([(10, 2), (10, 17)], fill=CREAM, width=4)
    ImageDraw.Draw(plus).line([(2, 10), (17, 10)], fill=CREAM, width=4)
    minus = Image.new("RGBA", (20, 8), (0, 0, 0, 0))
    ImageDraw.Draw(minus).line([(2, 4), (17, 4)], fill=CREAM, width=4)
    # "gui/fevolume" is the pause menu's atlas, which the option pages share.
    add("gui/options_garage", plate((128, 192), (40, 36, 34, 255), ORANGE, 4))
    add("gui/controller_window", panel(Image, ImageDraw, 256, (24, 20, 18, 230), ORANGE, 16))
    # The alignment picture: a border at the screen's edges, a cross at its centre.
    align = Image.new("RGBA", (256, 192), (12, 10, 8, 255))
    draw = ImageDraw.Draw(align)
    draw.rectangle((0, 0, 255, 191), outline=CREAM, width=2)
    draw.rectangle((12, 12, 243, 179), outline=ORANGE, width=1)
    draw.line([(128, 72), (128, 120)], fill=CREAM, width=2)
    draw.line([(104, 96), (152, 96)], fill=CREAM, width=2)
    add("gui/mainscreen_alignment", align)
    return out


# ---- The in-game screens' pictures --------------------------------------------------------------

VEHICLE_FRAMES = ["any", "dirt bike", "mini car", "ice cream", "beach buggy", "go kart", "golf kart", "mini moto",
                  "trike", "voviv truck", "mower", "atv"]


def window_frames(Image, ImageDraw):
    """The race-result window's nine pieces and the objectives' vehicle pictures."""
    def piece(w, h, fill):
        image = Image.new("RGBA", (w, h), fill)
        ImageDraw.Draw(image).rectangle((0, 0, w - 1, h - 1), outline=GOLD, width=2)
        return image
    frames = [("bground", piece(200, 128, DARK)), ("topbar", piece(166, 6, GOLD)), ("bottombar", piece(166, 7, GOLD)),
              ("leftbar", piece(100, 6, GOLD)), ("rightbar", piece(100, 6, GOLD))]
    for corner in ("topleft", "topright", "bottomleft", "bottomright"):
        frames.append((corner, piece(22, 17, GOLD)))
    for n, name in enumerate(VEHICLE_FRAMES):
        image = Image.new("RGBA", (28, 23), (0, 0, 0, 0))
        d = ImageDraw.Draw(image)
        d.rounded_rectangle((1, 5, 26, 17), radius=4, fill=CREAM if n else GOLD)
        d.ellipse((3, 13, 10, 21), fill=DARK)
        d.ellipse((17, 13, 24, 21), fill=DARK)
        frames.append((name, image))
    return frames


def screen_pictures(Image, ImageDraw):
    out = []

    def bar(fill, outline):
        image = Image.new("RGBA", (128, 16), fill)
        ImageDraw.Draw(image).rectangle((0, 0, 127, 15), outline=outline, width=1)
        return image

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    add("gui/table_bar", bar((40, 30, 20, 200), (120, 90, 20, 255)))
    add("gui/table_bar_hilight", bar((90, 50, 10, 220), ORANGE))
    add("gui/table_header", bar((20, 16, 12, 230), GOLD))
    # "gui/fevolume" and "gui/bground_texture3" come with the option pages.
    # The results table's score column title: a small cream skull (a plain
    # square read as a missing picture).
    mini_skull = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(mini_skull)
    draw.ellipse((5, 2, 26, 22), fill=CREAM)
    draw.rectangle((10, 19, 21, 29), fill=CREAM)
    draw.ellipse((9, 9, 14, 15), fill=(20, 16, 12, 255))
    draw.ellipse((17, 9, 22, 15), fill=(20, 16, 12, 255))
    draw.line([(13, 24), (13, 29)], fill=(20, 16, 12, 255), width=1)
    draw.line([(18, 24), (18, 29)], fill=(20, 16, 12, 255), width=1)
    add("gui/gen_mini_skull", mini_skull)
    add("gui/deportation_window", panel(Image, ImageDraw, 128, (0, 0, 0, 0), GOLD, 10))
    add("gui/deportation_window_fill", Image.new("RGBA", (16, 16), (24, 20, 18, 220)))
    add("gui/sub_window", panel(Image, ImageDraw, 128, (0, 0, 0, 0), CREAM, 6))
    add("gui/devil_icon", panel(Image, ImageDraw, 64, RED, GOLD, 20))
    add("gui/slideshow_placeholder1", Image.new("RGBA", (16, 16), (60, 60, 60, 255)))
    skulls = []
    for n, colour in enumerate([(255, 255, 255, 255), (206, 5, 5, 255), ORANGE, GOLD], 1):
        image = Image.new("RGBA", (27, 27), (0, 0, 0, 0))
        ImageDraw.Draw(image).ellipse((2, 2, 24, 24), fill=colour)
        skulls.append(("player %d" % n, image))
    out += atlas(Image, "gui/mp_skulls", skulls, 64)
    ticks = []
    for name, colour in (("orange tick", ORANGE), ("orange cross", ORANGE), ("yellow tick", GOLD),
                         ("yellow cross", GOLD)):
        image = Image.new("RGBA", (25, 27), (0, 0, 0, 0))
        d = ImageDraw.Draw(image)
        if name.endswith("tick"):
            d.line([(4, 14), (10, 21), (21, 5)], fill=colour, width=4)
        else:
            d.line([(4, 4), (20, 22)], fill=colour, width=4)
            d.line([(20, 4), (4, 22)], fill=colour, width=4)
        ticks.append((name, image))
    out += atlas(Image, "gui/deportation_icons", ticks, 64)
    parts = [(name, bar(fill, GOLD)) for name, fill in (("back", DARK), ("orange bar", ORANGE), ("red bar", RED),
                                                          ("frame", (0, 0, 0, 0)))]
    out += atlas(Image, "gui/progress_bar", parts, 512)
    return out
# ---- The pause menu ------------------------------------------------------------------------------


def pause_menu_files(Image, ImageDraw):
    def shape(size, draw_it):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        draw_it(ImageDraw.Draw(image), size)
        return image

    plus = shape((20, 19), lambda d, s: (d.rectangle((8, 0, 11, 18), fill=CREAM), d.rectangle((0, 8, 19, 11),
                                                                                               fill=CREAM)))
    minus = shape((21, 8), lambda d, s: d.rectangle((0, 2, 20, 5), fill=CREAM))
    # The frame is 293 wide from x 347, to the picture's right edge; the
    # nine lights stand from 13 to 225 in it. The box holds them with the
    # same margin each side and leaves the rest clear, so it stops short
    # of the edge.
    bar = shape((293, 69), lambda d, s: d.rounded_rectangle((0, 0, 238, s[1] - 1), radius=10, fill=DARK,
                                                              outline=GOLD, width=3))
    on = shape((20, 46), lambda d, s: d.rounded_rectangle((1, 1, s[0] - 2, s[1] - 2), radius=4, fill=GOLD))
    off = shape((20, 46), lambda d, s: d.rounded_rectangle((1, 1, s[0] - 2, s[1] - 2), radius=4,
                                                           fill=(70, 56, 40, 255)))
    return atlas(Image, "gui/fevolume", [("bar", bar), ("plus", plus), ("minus", minus), ("on", on), ("off", off)],
                 512)


# ---- The character select page and the stats windows -----------------------------------------


def select_page_files(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    add("gui/menu_bar2", torn(Image, ImageDraw, 256, 32, (120, 70, 10, 220), 10))
    add("gui/menu_bar4", torn(Image, ImageDraw, 256, 32, (30, 24, 20, 230), 10))
    add("gui/character_loading", cog(Image, ImageDraw, 128, GOLD))
    # Dark at the left, where the rider stands, clear towards the list.
    shade = Image.new("RGBA", (128, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(shade)
    for x in range(128):
        draw.line([(x, 0), (x, 63)], fill=(0, 0, 0, max(0, 150 - x * 2)))
    add("gui/shadow_mask", shade)
    add("gui/stats_window", panel(Image, ImageDraw, 256, (20, 16, 14, 200), GOLD, 12))
    bones = Image.new("RGBA", (27, 23), (0, 0, 0, 0))
    draw = ImageDraw.Draw(bones)
    draw.line([(5, 11), (21, 11)], fill=(255, 255, 255, 255), width=4)
    for x in (4, 22):
        draw.ellipse((x - 4, 5, x, 10), fill=(255, 255, 255, 255))
        draw.ellipse((x - 4, 12, x, 17), fill=(255, 255, 255, 255))
    chain = Image.new("RGBA", (25, 14), (0, 0, 0, 0))
    ImageDraw.Draw(chain).rounded_rectangle((2, 2, 22, 11), radius=4, outline=(255, 255, 255, 255), width=3)
    out += atlas(Image, "gui/chain_bones", [("bones", bones), ("chain", chain)], 64)
    return out


# ---- The world map pages: country select and the multiplayer set-up ------------------------------

SEA = (24, 48, 78, 255)
LAND = (92, 110, 58, 255)
COAST = (150, 160, 96, 255)
# Land masses of the 512 x 256 map (polygons in its pixels).
CONTINENTS = [
    [(60, 40), (170, 30), (200, 70), (150, 120), (120, 110), (80, 90)],
    [(150, 130), (200, 140), (190, 220), (160, 240), (140, 180)],
    [(240, 30), (330, 25), (340, 70), (300, 110), (250, 90)],
    [(260, 110), (320, 115), (330, 190), (290, 220), (270, 160)],
    [(330, 30), (470, 35), (480, 110), (400, 120), (350, 80)],
    [(430, 170), (480, 165), (490, 200), (440, 210)],
]


def world_map_files(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    def shape(size, draw_it):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        draw_it(ImageDraw.Draw(image), size)
        return image

    world = Image.new("RGBA", (512, 256), SEA)
    draw = ImageDraw.Draw(world)
    for y in range(0, 256, 32):
        draw.line([(0, y), (511, y)], fill=(36, 62, 94, 255))
    for x in range(0, 512, 32):
        draw.line([(x, 0), (x, 255)], fill=(36, 62, 94, 255))
    for land in CONTINENTS:
        draw.polygon(land, fill=LAND, outline=COAST)
    add("gui/map", world)
    # The map's continuation at both sides: open sea with the grid.
    tile = Image.new("RGBA", (256, 256), SEA)
    draw = ImageDraw.Draw(tile)
    for n in range(0, 256, 32):
        draw.line([(0, n), (255, n)], fill=(36, 62, 94, 255))
        draw.line([(n, 0), (n, 255)], fill=(36, 62, 94, 255))
    add("gui/map_tile", tile)
    # The glow pulsed over the land.
    glow = Image.new("RGBA", (512, 256), (0, 0, 0, 0))
    draw = ImageDraw.Draw(glow)
    for land in CONTINENTS:
        draw.polygon(land, fill=(255, 190, 80, 120), outline=(255, 220, 140, 255))
    add("gui/map_overlay", glow)
    # Dark at the edges, clear in the middle.
    mask = Image.new("RGBA", (128, 128), (0, 0, 0, 0))
    draw = ImageDraw.Draw(mask)
    for n in range(16):
        draw.rectangle((n, n, 127 - n, 127 - n), outline=(0, 0, 0, 200 - n * 12))
    add("gui/shadow_mask_centre", mask)

    def marker(fill, mark):
        def draw_it(d, s):
            d.ellipse((6, 6, 57, 57), fill=fill, outline=CREAM, width=3)
            mark(d)
        return shape((64, 64), draw_it)

    add("gui/city_icon", marker((60, 40, 10, 255), lambda d: (d.rectangle((20, 28, 28, 44), fill=GOLD),
                                                              d.rectangle((30, 20, 38, 44), fill=GOLD),
                                                              d.rectangle((40, 32, 46, 44), fill=GOLD))))
    add("gui/race_icon", marker((60, 10, 10, 255), lambda d: [d.rectangle((18 + 8 * (i % 4), 20 + 8 * (i // 4),
                                                                           25 + 8 * (i % 4), 27 + 8 * (i // 4)),
                                                                          fill=CREAM if (i + i // 4) % 2 else DARK)
                                                              for i in range(12)]))
    add("gui/locked_icon", marker((50, 50, 54, 255), lambda d: (d.arc((22, 14, 42, 36), 180, 360, fill=CREAM, width=4),
                                                                d.rectangle((18, 28, 46, 48), fill=CREAM))))
    flames = []
    for n in range(8):
        sway = (n % 4) - 1.5
        height = 40 + (n * 5) % 14

        def flame(d, s, sway=sway, height=height):
            d.polygon([(8, 63), (32 + sway * 4, 63 - height), (56, 63)], fill=(230, 90, 10, 220))
            d.polygon([(20, 63), (32 - sway * 3, 63 - height * 2 // 3), (44, 63)], fill=(255, 200, 40, 240))
        flames.append(("fire%d" % (n + 1), shape((64, 64), flame)))
    # A done marker's embers: low, dark red, a wisp of smoke.
    for n in range(8):
        def ember(d, s, n=n):
            d.polygon([(14, 63), (32 + (n % 3 - 1) * 3, 63 - 14 - n % 4 * 2), (50, 63)], fill=(150, 40, 10, 200))
            d.ellipse((26 + n % 4, 24 - n * 2, 38 + n % 4, 36 - n * 2), fill=(90, 90, 90, 90))
        flames.append(("smoulder%d" % (n + 1), shape((64, 64), ember)))
    out += atlas(Image, "gui/fire_smoulder", flames, 512)

    # The speedometer's digits, drawn upright (the page turns them).
    digits = []
    for n in range(10):
        def digit(d, s, n=n):
            d.text((4, 2), str(n), fill=(255, 255, 255, 255))
        digits.append((str(n), shape((16, 14), digit)))
    out += atlas(Image, "gui/speedo", digits, 128)
    add("gui/items", shape((128, 128), lambda d, s: (d.ellipse((4, 4, 123, 123), fill=(220, 210, 180, 255),
                                                                outline=DARK, width=6),
                                                      [d.line([(64, 64), (64 + int(50 * c), 64 - int(50 * v))],
                                                              fill=RED, width=2)
                                                       for c, v in ((-0.9, 0.3), (-0.5, 0.8), (0.5, 0.8),
                                                                    (0.9, 0.3))])))
    add("gui/menubar_hilight", torn(Image, ImageDraw, 256, 32, (120, 60, 10, 230), 12))
    # A scorched paper edge down the left; clear where the kind's picture shows.
    add("gui/burnt_paper", shape((128, 256), lambda d, s: (d.polygon(
        [(18, 0), (40, 0), (30, 60), (44, 128), (28, 200), (40, 255), (10, 255), (22, 200), (6, 150), (20, 90),
         (8, 40)], fill=(214, 196, 150, 235), outline=(70, 40, 16, 255)), d.rectangle((40, 0, 127, 255),
                                                                                        fill=(214, 196, 150, 40)))))
    add("gui/photo_playmovie", panel(Image, ImageDraw, 128, (20, 18, 16, 255), CREAM, 6))
    for name, colour, mark in (("race", RED, "1"), ("tag", ORANGE, "T"), ("theft", GOLD, "$"),
                               ("stuntcontest", GREEN, "*"), ("crashgrab", (120, 80, 200, 255), "+")):
        def picture(d, s, colour=colour, mark=mark):
            d.rectangle((0, 0, 127, 95), fill=DARK, outline=colour, width=4)
            d.ellipse((34, 18, 94, 78), fill=colour)
            d.text((60, 40), mark, fill=(0, 0, 0, 255))
        add("gui/mpgs_" + name, shape((128, 96), picture))
    return out



# ---- The trick display: x-rays, blood bag, skid meter, readout arrows, replay film ----------------

XRAY_FRAMES = ["fractured arm", "broken arm", "fractured leg", "broken leg", "fractured neck", "broken neck",
               "broken wrist", "broken ankle", "doa"]
BLOOD_BAG_FRAMES = [("hook back", (158, 28)), ("bag", (132, 227)), ("blood", (118, 165)), ("hook bottom", (14, 45)),
                    ("label", (68, 61)), ("blood stretch", (7, 100))]


def trick_display_files(Image, ImageDraw):
    out = []
    bone = (225, 235, 240, 255)
    crack = (206, 5, 5, 255)

    def xray(name):
        # A dark plate with a bone across it; a break is a red gap, a fracture a red line.
        image = Image.new("RGBA", (96, 112), (14, 22, 34, 235))
        d = ImageDraw.Draw(image)
        d.rectangle((1, 1, 94, 110), outline=(90, 140, 170, 255), width=2)
        if name == "doa":
            d.ellipse((22, 18, 74, 70), fill=bone)
            d.rectangle((34, 62, 62, 86), fill=bone)
            d.ellipse((31, 34, 45, 48), fill=(14, 22, 34, 255))
            d.ellipse((51, 34, 65, 48), fill=(14, 22, 34, 255))
            return image
        long = "arm" in name or "leg" in name
        width = 12 if "leg" in name else 9
        top, bottom = (10, 102) if long else (30, 82)
        # Left-hand pictures lean to the left; the display mirrors them for the other side.
        d.line([(40, top), (56, bottom)], fill=bone, width=width)
        d.ellipse((32, top - 6, 50, top + 10), fill=bone)
        d.ellipse((46, bottom - 10, 64, bottom + 6), fill=bone)
        mid = (top + bottom) // 2
        if name.startswith("broken"):
            d.line([(30, mid - 4), (66, mid + 4)], fill=(14, 22, 34, 255), width=5)
            d.line([(30, mid + 4), (66, mid - 4)], fill=crack, width=3)
        else:
            d.line([(36, mid - 6), (44, mid), (52, mid - 4), (60, mid + 4)], fill=crack, width=2)
        return image

    out += atlas(Image, "gui/xrays", [(name, xray(name)) for name in XRAY_FRAMES], 512)

    def bag_part(name, size):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        d = ImageDraw.Draw(image)
        w, h = size
        if name == "bag":
            d.rounded_rectangle((2, 2, w - 3, h - 3), radius=22, fill=(230, 230, 235, 90), outline=(240, 240, 245, 255),
                                width=3)
        elif name == "blood":
            d.rounded_rectangle((0, 0, w - 1, h - 1), radius=16, fill=crack)
        elif name == "label":
            d.rectangle((0, 0, w - 1, h - 1), fill=(245, 240, 225, 255), outline=(60, 60, 60, 255), width=2)
        elif name == "blood stretch":
            d.rectangle((0, 0, w - 1, h - 1), fill=crack)
        else:
            d.rectangle((0, 0, w - 1, h - 1), fill=(150, 150, 160, 255), outline=(90, 90, 100, 255), width=1)
        return image

    out += atlas(Image, "gui/blood_bag", [(name, bag_part(name, size)) for name, size in BLOOD_BAG_FRAMES], 512)

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    # The skid picture: a white strip with darker streaks; the meter tints its lower bar.
    skid = Image.new("RGBA", (16, 64), (255, 255, 255, 255))
    d = ImageDraw.Draw(skid)
    for y in range(0, 64, 8):
        d.line([(2, y), (13, y + 5)], fill=(170, 170, 170, 255), width=2)
    add("gui/blood_skid", skid)
    film = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    d = ImageDraw.Draw(film)
    d.rectangle((6, 14, 57, 49), fill=(20, 20, 20, 230), outline=CREAM, width=2)
    for x in range(10, 56, 9):
        d.rectangle((x, 17, x + 4, 21), fill=CREAM)
        d.rectangle((x, 42, x + 4, 46), fill=CREAM)
    add("gui/film", film)
    arrow_image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    ImageDraw.Draw(arrow_image).polygon([(8, 1), (15, 14), (1, 14)], fill=CREAM)
    add("gui/airtime_arrow", arrow_image)
    return out


def main(write=None):
    if write is None:
        top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

        def write(relative, data):
            path = os.path.join(top, "Content", relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            print("wrote", os.path.relpath(path, top))
    for name, data in files():
        write(name, data)


if __name__ == "__main__":
    main()


# ---- The vehicle select page -------------------------------------------------------------------

# Icon name, kind (dirt bike, road bike, car, kart, ATV, trike) and colour.
VEHICLE_ICONS = [
    ("raven", "dirt", (200, 40, 30)), ("widowmaker", "dirt", (40, 40, 40)), ("linebacker", "dirt", (30, 80, 200)),
    ("firefly", "dirt", (230, 200, 40)), ("fracture", "dirt", (120, 200, 230)), ("lawbreaker", "dirt", (20, 40, 120)),
    ("cobra", "dirt", (40, 160, 60)), ("butcher", "road", (150, 20, 20)), ("toxic", "road", (120, 220, 40)),
    ("hellfire", "road", (240, 110, 20)), ("heretic", "road", (110, 40, 160)), ("arsonist", "road", (220, 60, 20)),
    ("depthcharge", "road", (30, 60, 110)), ("hammerhead", "road", (130, 130, 140)),
    ("icecreamvan", "car", (240, 200, 220)), ("minicar", "car", (40, 70, 200)), ("golfkart", "car", (230, 230, 230)),
    ("beachbuggy", "kart", (230, 180, 60)), ("bubbatruck", "car", (110, 80, 50)), ("stinger", "atv", (50, 160, 70)),
    ("lawnmower", "car", (60, 170, 60)), ("gokart", "kart", (230, 110, 30)), ("minimoto", "road", (230, 60, 160)),
    ("trike", "trike", (200, 200, 60)), ("devil", "road", (170, 0, 0)),
]


def vehicle_icon(Image, ImageDraw, kind, colour):
    """A swinging tag: a cream card with the vehicle's kind drawn on it."""
    image = Image.new("RGBA", (128, 128), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((6, 14, 121, 121), radius=10, fill=(235, 220, 180, 255), outline=GOLD, width=3)
    draw.ellipse((58, 4, 70, 16), outline=(90, 90, 90, 255), width=3)  # the hole of the hook
    fill = colour + (255,)
    tyre = (30, 30, 30, 255)
    if kind in ("dirt", "road"):
        wheel = 16 if kind == "dirt" else 13
        draw.ellipse((18, 84 - wheel, 18 + 2 * wheel, 84 + wheel), outline=tyre, width=6)
        draw.ellipse((108 - 2 * wheel, 84 - wheel, 108, 84 + wheel), outline=tyre, width=6)
        top = 46 if kind == "dirt" else 58
        draw.polygon([(34, 80), (50, top), (84, top), (94, 80)], fill=fill)
        draw.line([(94, 80), (86, top - 8)], fill=tyre, width=4)
    elif kind == "car":
        draw.rectangle((16, 58, 112, 86), fill=fill)
        draw.rectangle((32, 38, 90, 58), fill=(150, 190, 220, 255))
        for x in (24, 84):
            draw.ellipse((x, 78, x + 22, 100), fill=tyre)
    elif kind == "kart":
        draw.rectangle((24, 72, 104, 84), fill=fill)
        draw.rectangle((54, 56, 70, 72), fill=(40, 40, 40, 255))
        for x in (14, 92):
            draw.ellipse((x, 70, x + 22, 92), fill=tyre)
    elif kind == "atv":
        draw.rectangle((28, 56, 100, 78), fill=fill)
        for x in (14, 86):
            draw.ellipse((x, 68, x + 28, 96), fill=tyre)
    else:  # trike
        draw.polygon([(40, 80), (56, 52), (90, 52), (100, 80)], fill=fill)
        draw.ellipse((16, 68, 40, 92), fill=tyre)
        draw.ellipse((84, 64, 114, 94), fill=tyre)
    return image


def vehicle_select_pictures(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    for name, kind, colour in VEHICLE_ICONS:
        add("gui/icons_" + name, vehicle_icon(Image, ImageDraw, kind, colour))
    locked = Image.new("RGBA", (128, 128), (0, 0, 0, 0))
    draw = ImageDraw.Draw(locked)
    draw.rounded_rectangle((6, 14, 121, 121), radius=10, fill=(90, 90, 90, 255), outline=(60, 60, 60, 255), width=3)
    draw.arc((40, 30, 88, 80), 180, 360, fill=(200, 200, 200, 255), width=8)
    draw.rectangle((34, 56, 94, 104), fill=(200, 200, 200, 255))
    draw.ellipse((58, 70, 70, 82), fill=(60, 60, 60, 255))
    add("gui/icons_locked", locked)
    plate = Image.new("RGBA", (256, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(plate)
    draw.rounded_rectangle((2, 4, 253, 59), radius=8, fill=(230, 220, 160, 255), outline=(40, 40, 40, 255), width=4)
    for x in (14, 240):
        draw.ellipse((x - 4, 28, x + 4, 36), fill=(120, 120, 120, 255))
    add("gui/license_plate", plate)
    loading = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(loading)
    draw.ellipse((6, 6, 57, 57), outline=(30, 30, 30, 255), width=8)
    for i in range(6):
        a = math.pi * i / 3
        draw.line([(32, 32), (32 + 22 * math.cos(a), 32 + 22 * math.sin(a))], fill=CREAM, width=3)
    add("gui/vehicle_loading", loading)
    # The shade over the model's side is the character select page's
    # gui/shadow_mask: both pages draw the same picture.
    return out


# ---- The extras: galleries, bios, jukebox ------------------------------------------------------

EXTRAS_RIDERS = ["heskett", "morcar", "quillo", "vellum", "dravholm"]
EXTRAS_BIO_RIDERS = ["morcar", "quillo", "hesket", "vellum", "jolter"]
EXTRAS_MOVIE_THUMBS = (["movie_ruckzoo%02d" % k for k in range(1, 6)] + ["movie_tour%02d" % k for k in range(1, 6)] +
                       ["movie_heskett", "movie_vellum", "movie_morcar", "movie_jolter", "movie_quillo"] +
                       ["movie_babes%02d" % k for k in range(1, 4)] + ["movie_mixture01", "movie_mixture02"])


def captioned(Image, ImageDraw, size, colour, caption):
    """A coloured frame with the picture's name written across it."""
    w, h = size
    image = Image.new("RGBA", size, colour[:3] + (255,))
    draw = ImageDraw.Draw(image)
    shade = tuple(c // 2 for c in colour[:3]) + (255,)
    for y in range(0, h, 6):
        draw.line([(0, y), (w, y + h // 3)], fill=shade, width=1)
    draw.rectangle((1, 1, w - 2, h - 2), outline=CREAM, width=max(2, w // 40))
    words, lines = caption.replace("_", " ").split(), [""]
    for word in words:
        if len(lines[-1]) + len(word) + 1 > max(4, w // 7):
            lines.append("")
        lines[-1] = (lines[-1] + " " + word).strip()
    for n, line in enumerate(lines):
        draw.text((5, 5 + n * 11), line, fill=(255, 255, 255, 255))
    return image


def extras_pictures(Image, ImageDraw):
    out = []

    def add(name, image):
        out.append((name + ".bog", bog(image)))

    hues = [(170, 40, 60), (40, 110, 170), (60, 150, 70), (180, 120, 30), (110, 60, 160)]
    for k in range(1, 6):
        for kind, hue in (("babes", 0), ("crashes", 2), ("bikes", 3)):
            add("gui/Extras/%s_fs%02d" % (kind, k), captioned(Image, ImageDraw, (128, 96), hues[(hue + k) % 5],
                                                               "%s %d" % (kind, k)))
    for r, rider in enumerate(EXTRAS_RIDERS):
        for k in range(1, 6):
            colour = hues[(r + k) % 5]
            add("gui/Extras/riders_%s%02d" % (rider, k), captioned(Image, ImageDraw, (64, 48), colour, rider))
            add("gui/Extras/riders_fs_%s%02d" % (rider, k),
                captioned(Image, ImageDraw, (128, 96), colour, "%s %d" % (rider, k)))
    for n, name in enumerate(EXTRAS_MOVIE_THUMBS):
        add("gui/Extras/" + name, captioned(Image, ImageDraw, (64, 48), hues[n % 5], name[6:]))
    for r, rider in enumerate(EXTRAS_BIO_RIDERS):
        for k in range(1, 6):
            add("gui/Extras/bio_%s%02d" % (rider, k),
                captioned(Image, ImageDraw, (64, 80), hues[(r * 2 + k) % 5], "%s %d" % (rider, k)))
    add("gui/Extras/bios_locked", captioned(Image, ImageDraw, (64, 80), (60, 60, 60), "locked"))
    add("gui/photos_video_locked", captioned(Image, ImageDraw, (64, 48), (50, 50, 50), "locked"))

    def frame(size, border, hole, fill=(0, 0, 0, 0)):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        draw = ImageDraw.Draw(image)
        draw.rectangle((0, 0, size[0] - 1, size[1] - 1), fill=border)
        draw.rectangle(hole, fill=fill)
        return image

    add("gui/polaroid", frame((128, 128), (240, 238, 228, 255), (14, 12, 113, 90)))
    add("gui/mini_polaroid", frame((64, 64), (240, 238, 228, 255), (7, 6, 56, 45)))
    film = frame((128, 128), (20, 20, 20, 255), (12, 20, 115, 100))
    draw = ImageDraw.Draw(film)
    for x in range(4, 128, 12):
        draw.rectangle((x, 6, x + 5, 12), fill=CREAM)
        draw.rectangle((x, 108, x + 5, 114), fill=CREAM)
    add("gui/extras_film", film)
    add("gui/mini_film", film.resize((64, 64)))
    add("gui/bio_frame", frame((128, 128), (60, 40, 20, 255), (12, 12, 115, 115)))
    add("gui/jukebox", panel(Image, ImageDraw, 256, (20, 16, 14, 220), ORANGE, 16))
    add("gui/jukebox_menu", Image.new("RGBA", (64, 16), (255, 118, 2, 110)))
    for name, colour in (("yellow", GOLD), ("orange", ORANGE), ("cream", CREAM)):
        box = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
        ImageDraw.Draw(box).rectangle((4, 4, 27, 27), outline=colour, width=3)
        add("gui/box_" + name, box)
        tick = box.copy()
        ImageDraw.Draw(tick).line([(8, 17), (14, 24), (26, 7)], fill=colour, width=5)
        add("gui/tick_" + name, tick)
    return out
