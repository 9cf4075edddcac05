#!/usr/bin/env python3
"""Writes the default skin: skins/vorlentix_vj7.xml and skins/vorlentix_vj7.png.

A dark four-deck layout for 1280 x 720, so it fits every common laptop
screen: decks A and C on the left, B and D on the right, the mixer between
them, the tab buttons and the search field below, then the tabbed area
(browser and playlist on its first page, the sampler slots and effect panels
on the others) and, right of it, a panel of the skin's own.

Each deck shows its song line, waveform, position bar, times and a long
horizontal pitch fader (a pixel is below 0.1 % at the default range of 16 %,
faster to the right) with the bend buttons at its ends; below them a group of five pages that the
skin switches itself (tabs drawn on every page, the page's own tab lit):
the deck page (transport, key, hot cues, beat loops, beat jumps, effect chain
and filter), cue points, loops, the seven effects with their parameters, and
the line input with timecode, tempo match and the jog slider. The mixer has
per channel gain and equaliser with their values and kills, headphone cue,
fader and meter; the master with gain, balance, limiter, headphone level,
headphone mix and split, meters with a clip light on top; the crossfader
with its lock; the microphone with its equaliser, kills, talk-over and on-air
switches; the recorder. The side panel's pages hold the list commands, list
colours and filters; automix and the crossfader curve; video output, its
preview, effects, transition, crossfaders and the karaoke singers.

Buttons, sliders and labels are drawn in colour mode. The picture carries
the background: panels, frames, wells, knob discs, letters and the program's
name. Below the window's 720 rows it carries the backgrounds of the pages of
the skin's own groups (with their knob discs and tabs), the pressed looks of
the tabs and the lit picture of the master meters. The output depends on
nothing but this file, so running it again gives the same bytes.
Usage: make-default-skin.py [output folder]
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 1280, 720
NAME = "vorlentix_vj7"

BACK = "#15171B"
TOPBAR = "#0E0F12"
PANEL = "#1E2126"
FRAME = "#2C3037"
WELL = "#0B0C0E"
TEXT = "#E6E6E6"
DIM = "#8A9099"
ORANGE = "#FF583F"
YELLOW = "#FFD23F"
GREEN = "#6FCF5A"
RED = "#E74C3C"
DECK_COLOURS = ["#3FA9F5", ORANGE, GREEN, "#C77DFF"]
DECK_LETTERS = "ABCD"

KNOB = "#2A2E35"

DECK_W, DECK_H = 474, 210
MIXER = (486, 32, 308, 424)
# Deck origins: A top left, B top right, C bottom left, D bottom right.
DECK_ORIGINS = [(6, 32), (800, 32), (6, 246), (800, 246)]
TAB_ROW_Y = 460
BIG_TAB = (6, 484, 934, 230)
BROWSER_W = 240
SIDE = (944, 484, 330, 230)
# The position bars' cursor picture, under the Close button, which covers it.
POS_CURSOR = (1222, 5)

# Inside a deck: the inner width, the pitch fader and the page group.
DECK_INNER = DECK_W - 16
PITCH_W = 340
PITCH_CURSOR = 12
DECK_GROUP_Y, DECK_GROUP_H = 131, 77
# Rows of a deck page: the tabs, then three rows of controls.
TAB_H = 14
ROWS = (17, 38, 59)
ROW_H = 18
DECK_PAGES = ("DECK", "CUES", "LOOPS", "FX", "INPUT")
SIDE_PAGES = ("LISTS", "AUTOMIX", "VIDEO")
TAB_W = 46

# The seven effects of a deck: action stem and the caption of its switch.
EFFECTS = ("flanger", "echo", "beatwaw", "reverb", "delay", "pan", "phaser")

# 5 x 7 letters for the deck badges, the mixer and the tabs.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


class Picture:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.rows = [bytearray(bytes(rgb(colour)) * width) for _ in range(height)]

    def fill(self, x, y, w, h, colour):
        r, g, b = rgb(colour)
        for yy in range(max(0, y), min(self.height, y + h)):
            row = self.rows[yy]
            for xx in range(max(0, x), min(self.width, x + w)):
                row[3 * xx:3 * xx + 3] = bytes((r, g, b))

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class View:
    """Draws into the picture in window coordinates, shifted by (dx, dy): the
    window itself (no shift), or a page whose background lies below the
    window's rows of the picture."""

    def __init__(self, pic, dx=0, dy=0):
        self.pic, self.dx, self.dy = pic, dx, dy

    def at(self, x, y):
        return x + self.dx, y + self.dy

    def fill(self, x, y, w, h, colour):
        self.pic.fill(x + self.dx, y + self.dy, w, h, colour)

    def frame(self, x, y, w, h, colour):
        self.fill(x, y, w, 1, colour)
        self.fill(x, y + h - 1, w, 1, colour)
        self.fill(x, y, 1, h, colour)
        self.fill(x + w - 1, y, 1, h, colour)

    def panel(self, x, y, w, h, fill=PANEL, border=FRAME):
        self.fill(x, y, w, h, fill)
        self.frame(x, y, w, h, border)
        # Cut the corners by one pixel so the panels read as rounded.
        for cx, cy in ((x, y), (x + w - 1, y), (x, y + h - 1), (x + w - 1, y + h - 1)):
            self.fill(cx, cy, 1, 1, BACK)

    def well(self, x, y, w, h):
        self.fill(x - 1, y - 1, w + 2, h + 2, FRAME)
        self.fill(x, y, w, h, WELL)

    def letter(self, x, y, char, colour, scale=2):
        for row, bits in enumerate(FONT[char]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    self.fill(x + col * scale, y + row * scale, scale, scale, colour)

    def word(self, x, y, text, colour, scale=2):
        for i, char in enumerate(text):
            self.letter(x + i * 6 * scale, y, char, colour, scale)

    def disc(self, cx, cy, r, colour, ring):
        for yy in range(cy - r, cy + r + 1):
            for xx in range(cx - r, cx + r + 1):
                d = (xx - cx) ** 2 + (yy - cy) ** 2
                if d <= (r - 1) ** 2:
                    self.fill(xx, yy, 1, 1, colour)
                elif d <= r * r:
                    self.fill(xx, yy, 1, 1, ring)


class Atlas:
    """Hands out rectangles of the picture below the window's rows, shelf by
    shelf, for page backgrounds and the looks of controls."""

    def __init__(self):
        self.x, self.y, self.shelf = 0, HEIGHT, 0

    def take(self, w, h):
        if self.x + w > WIDTH:
            self.x, self.y, self.shelf = 0, self.y + self.shelf + 2, 0
        at = (self.x, self.y)
        self.x += w + 2
        self.shelf = max(self.shelf, h)
        return at

    def height(self):
        return self.y + self.shelf + 2


class Skin:
    """The skin's elements; inside a page, positions are given in window
    coordinates and written relative to the page."""

    def __init__(self):
        self.lines = []
        self.indent = "    "
        self.page = None  # (panel index, page x, page y)
        self.names = []  # (name, x, y, w, h, page) of every element, to check the layout

    def element(self, kind, action, deck=None, **attrs):
        parts = [f'action="{action}"']
        if deck is not None:
            parts.append(f'deck="{deck}"')
        if self.page is not None:
            parts.append(f'panel="{self.page[0]}"')
        for key, value in attrs.items():
            if self.page is not None and key in ("posx", "posy"):
                value -= self.page[1] if key == "posx" else self.page[2]
            parts.append(f'{key}="{value}"')
        self.lines.append(f"{self.indent}<{kind} " + " ".join(parts) + "/>")
        if "posx" in attrs and "width" in attrs:
            self.names.append((action if deck is None else f"{action}/{deck}", attrs["posx"],
                               attrs["posy"], attrs["width"], attrs["height"], self.page))

    def comment(self, text):
        self.lines.append(f"{self.indent}<!-- {text} -->")

    def open_group(self, action, x, y, w, h, pages, backgrounds):
        attrs = " ".join(f'up{i}x="{bx}" up{i}y="{by}"' for i, (bx, by) in enumerate(backgrounds))
        self.lines.append(f'{self.indent}<group action="{action}" posx="{x}" posy="{y}" width="{w}" '
                          f'height="{h}" panels="{pages}" transparent="yes" {attrs}>')
        self.indent += "  "

    def close_group(self):
        self.indent = self.indent[:-2]
        self.lines.append(f"{self.indent}</group>")


def button(skin, action, x, y, w, h, deck=None, switch=False, accent=DECK_COLOURS[1], size=2):
    skin.element("button", action, deck, posx=x, posy=y, width=w, height=h, graphics_mode=1,
                 isswitch="yes" if switch else "no", showlabel="yes", fontsize=size,
                 fontalign="center", fontcolor="#C8CCD2", fontcolorpressed="#FFFFFF",
                 fontcolorswitched="#101214", backcolor="#2A2E35", backcolorover="#3A3F48",
                 backcolordown="#4A505A", backcolorsel=accent, backcoloroversel=accent,
                 backcolordownsel=accent, bordercolor="#3A3F48", bordercolorover="#5A616C",
                 bordercolordown="#6A717C", bordercolorsel=accent, bordercoloroversel="#FFFFFF",
                 bordercolordownsel="#FFFFFF")


def label(skin, action, x, y, w, h, deck=None, align="left", colour=TEXT, size=2,
          back=PANEL, style="normal"):
    skin.element("textarea", action, deck, posx=x, posy=y, width=w, height=h, fontcolor=colour,
                 backcolor=back, fontsize=size, fontstyle=style, fontalign=align,
                 transparent="no", bordervisible="no")


def slider(skin, action, x, y, w, h, deck=None, cursor=(10, 10), accent=ORANGE, **extra):
    skin.element("slider", action, deck, posx=x, posy=y, width=w, height=h, graphics_mode=1,
                 cursorwidth=cursor[0], cursorheight=cursor[1], backcolor=WELL,
                 backcolorover="#14161A", slidercolor="#B8BEC6", slidercolorover=accent, **extra)


def meter(skin, action, x, y, w, h, deck=None, **extra):
    skin.element("vumeter", action, deck, posx=x, posy=y, width=w, height=h, colorlow="#2ECC71",
                 colormid="#F1C40F", colorhigh=RED, activestepsize=2, **extra)


def dropdown(skin, action, x, y, w, h, deck=None, colour=TEXT):
    skin.element("dropdownlist", action, deck, posx=x, posy=y, width=w, height=h,
                 backcolor="#2A2E35", fontcolor=colour, fontname="small", fontsize=3,
                 fontalign="center", fontoffsety=1, transparent="no", bordervisible="no")


def knob(skin, view, action, x, y, size, deck=None, accent=ORANGE):
    """A round knob: the disc is in the picture (where the view draws), the
    pointer line is drawn by the control."""
    view.disc(x + size // 2, y + size // 2, size // 2, KNOB, FRAME)
    ux, uy = view.at(x, y)
    skin.element("slider", action, deck, posx=x, posy=y, width=size, height=size, isknob="yes",
                 rotation=270, radius=size // 2 - 2, useline="yes", linewidth=2,
                 cursorsize=size // 2 - 4, cursorcolor="#D8DCE2", focusedcursorcolor=accent,
                 upx=ux, upy=uy)


def row(skin, view, x, y, items, deck=None, h=ROW_H, accent=ORANGE, width=None):
    """Buttons, knobs and labels left to right from x; a width of None takes
    what the row leaves (up to `width`)."""
    fixed = sum(w + 3 for _, w, _ in items if w is not None)
    for action, w, opts in items:
        if w is None:
            w = width - fixed - 3 if width else 0
        if action is not None:
            kind = opts.get("kind", "button")
            if kind == "knob":
                knob(skin, view, action, x + (w - 18) // 2, y, 18, deck, accent=accent)
            elif kind == "label":
                label(skin, action, x, y + 2, w, h - 4, deck, align=opts.get("align", "left"),
                      colour=opts.get("colour", DIM), size=2)
            elif kind == "dropdown":
                dropdown(skin, action, x, y, w, h, deck)
            else:
                button(skin, action, x, y, w, h, deck, switch=opts.get("switch", False),
                       accent=opts.get("accent", accent))
        x += w + 3
    return x


class Tabs:
    """The tabs of a group of the skin's own: on each page the tabs are drawn
    into its background, the page's own lit, the others buttons of the skin
    whose script shows their page when the button is let go (the press
    does nothing, so the page under the pointer stays until then)."""

    def __init__(self, pic, atlas):
        self.pic, self.atlas = pic, atlas
        self.pressed = {}

    def tile(self, view, x, y, text, lit):
        view.fill(x, y, TAB_W, TAB_H, ORANGE if lit else "#2A2E35")
        view.frame(x, y, TAB_W, TAB_H, ORANGE if lit else "#3A3F48")
        view.word(x + (TAB_W - 6 * len(text) + 1) // 2, y + 4, text,
                  "#101214" if lit else "#C8CCD2", scale=1)

    def pressed_look(self, text):
        if text not in self.pressed:
            at = self.atlas.take(TAB_W, TAB_H)
            view = View(self.pic)
            view.fill(at[0], at[1], TAB_W, TAB_H, "#4A505A")
            view.frame(at[0], at[1], TAB_W, TAB_H, "#6A717C")
            view.word(at[0] + (TAB_W - 6 * len(text) + 1) // 2 + 1, at[1] + 5, text, "#FFFFFF",
                      scale=1)
            self.pressed[text] = at
        return self.pressed[text]

    def draw(self, skin, view, group, names, page, x, y):
        for i, text in enumerate(names):
            tx = x + i * (TAB_W + 3)
            self.tile(view, tx, y, text, i == page)
            if i == page:
                continue
            ux, uy = view.at(tx, y)
            dx, dy = self.pressed_look(text)
            script = f"call('showPanel', getGroupId('{group}'), {i});"
            skin.element("button", f"{group}_{page}_to_{i}", None, posx=tx, posy=y, width=TAB_W,
                         height=TAB_H, graphics_mode=0, isswitch="no", upx=ux, upy=uy, overx=ux,
                         overy=uy, downx=dx, downy=dy, onmousedown="return 0;",
                         onmouseup=script)


def pages(skin, pic, atlas, tabs, group, x, y, w, h, names, fill):
    """A group of the skin's own with one page per name; fill(view, page)
    places each page's controls."""
    backgrounds = [atlas.take(w, h) for _ in names]
    skin.open_group(group, x, y, w, h, len(names), backgrounds)
    for index, (bx, by) in enumerate(backgrounds):
        view = View(pic, bx - x, by - y)
        view.fill(x, y, w, h, PANEL)
        skin.page = (index, x, y)
        tabs.draw(skin, view, group, names, index, x, y)
        fill(view, index)
    skin.page = None
    skin.close_group()


def deck_area(skin, pic, atlas, tabs, deck, x0, y0):
    colour = DECK_COLOURS[deck]
    view = View(pic)
    skin.comment(f"deck {DECK_LETTERS[deck]}")
    view.panel(x0, y0, DECK_W, DECK_H)
    view.fill(x0 + 1, y0 + 1, 3, DECK_H - 2, colour)
    view.letter(x0 + 9, y0 + 6, DECK_LETTERS[deck], colour)
    xl, iw = x0 + 8, DECK_INNER
    # Song line: artist and title, key, BPM with its tap/edit button.
    label(skin, "deck_songname", x0 + 24, y0 + 4, 219, 18, deck, colour=TEXT, size=3)
    label(skin, "deck_pitch_key_label", x0 + 246, y0 + 4, 110, 18, deck, align="right", colour=DIM)
    label(skin, "deck_bpm", x0 + 359, y0 + 4, 64, 18, deck, align="right", colour=colour, size=3,
          style="bold")
    button(skin, "deck_edit_bpm", x0 + 426, y0 + 4, 40, 18, deck, accent=colour)
    # Waveform with beat and cue marks, then the position bar with the song's overview.
    view.well(xl, y0 + 25, iw, 44)
    skin.element("sounddisplay", "sd_deck", deck, posx=xl, posy=y0 + 25, width=iw, height=44,
                 datacolor=colour, cursorcolor="#FFFFFF", cuecolor=YELLOW, loopcolor=GREEN,
                 fontcolor=DIM, fontsize=2, drawmode=0)
    # Picture mode, because only it draws the song's overview: the background
    # is the well in the picture, the cursor a white bar hidden under Close.
    view.well(xl, y0 + 72, iw, 16)
    skin.element("slider", "deck_pos", deck, posx=xl, posy=y0 + 72, width=iw, height=16,
                 cursorwidth=3, cursorheight=16, cursorupx=POS_CURSOR[0], cursorupy=POS_CURSOR[1],
                 audiocolor=colour)
    # Times and the captions of the pitch fader below them.
    label(skin, "deck_elapsed", xl, y0 + 91, 100, 14, deck, colour=TEXT)
    label(skin, "label_pitch", x0 + 175, y0 + 91, 60, 14, deck, align="center", colour=DIM)
    label(skin, "label_pitchbend", x0 + 318, y0 + 91, 44, 14, deck, align="right", colour=DIM)
    label(skin, "deck_remained", xl + iw - 100, y0 + 91, 100, 14, deck, align="right", colour=DIM)
    # The pitch fader: long enough that a pixel is below 0.1 % at +-16 %.
    # Reversed, so its right end is the fast one, with bend up beside it.
    py = y0 + 108
    button(skin, "deck_bend_down", xl, py, 24, 20, deck, accent=colour)
    view.well(xl + 27, py, PITCH_W, 20)
    slider(skin, "deck_pitch", xl + 27, py, PITCH_W, 20, deck, cursor=(PITCH_CURSOR, 20),
           accent=colour, reversed="yes")
    button(skin, "deck_bend_up", xl + 30 + PITCH_W, py, 24, 20, deck, accent=colour)
    label(skin, "deck_pitch_tempo", xl + 57 + PITCH_W, py + 3, iw - 57 - PITCH_W, 14, deck,
          align="center", colour=TEXT, size=2)

    gx, gy = xl, y0 + DECK_GROUP_Y
    rows = [gy + r for r in ROWS]
    cue = {"accent": YELLOW}
    loop = {"switch": True, "accent": GREEN}

    def fill(view, page):
        if page == 0:
            row(skin, view, gx, rows[0], [
                ("deck_cue", 40, cue), ("deck_play_pause", 40, {}), ("deck_sync", 38, {}),
                (None, 3, {}), ("deck_key_lock", 54, {"switch": True}),
                ("deck_key_down", 36, {}), ("deck_pitch_key", 18, {"kind": "knob"}),
                ("deck_key_up", 36, {}), (None, 3, {}),
                ("deck_reverse", 52, {"switch": True}), ("deck_reset_pitch", 40, {}),
                ("deck_load", None, {})], deck, accent=colour, width=iw)
            row(skin, view, gx, rows[1], [
                ("deck_cuepos_1", 22, cue), ("deck_cuepos_2", 22, cue),
                ("deck_cuepos_3", 22, cue), ("deck_cuepos_4", 22, cue), (None, 5, {}),
                ("deck_loop_1", 24, loop), ("deck_loop_2", 24, loop), ("deck_loop_4", 24, loop),
                ("deck_loop_8", 24, loop), ("deck_loop_less", 28, {}),
                ("deck_loop_more", 28, {}), (None, 5, {}), ("deck_loop_in_end", 36, {}),
                ("deck_loop_out", 38, {}), ("deck_loop_reloop", None, {})],
                deck, accent=colour, width=iw)
            row(skin, view, gx, rows[2], [
                ("deck_skip_beat_prev", 56, {}), ("deck_skip_beat", 56, {}), (None, 8, {}),
                ("fx_sel", 34, {"switch": True}), ("fx_add", 50, {}), (None, 8, {}),
                ("label_filter", 40, {"kind": "label", "align": "right"}),
                ("deck_cutoff_filter", 22, {"kind": "knob"}),
                ("deck_cutoff", None, {"kind": "label", "colour": TEXT})],
                deck, accent=colour, width=iw)
        elif page == 1:
            row(skin, view, gx, rows[0], [
                ("label_cue_points", 62, {"kind": "label"})] +
                [(f"deck_cuepos_{n}", 24, cue) for n in range(5, 11)] + [
                (None, 6, {}), ("deck_cuepos_clear", 46, {}), ("deck_cue_in", 52, {}),
                ("deck_cue_out", None, {})], deck, accent=colour, width=iw)
            row(skin, view, gx, rows[1],
                [(f"deck_setcuepos_{n}", 43 if n < 10 else None, {}) for n in range(1, 11)],
                deck, accent=colour, width=iw)
            row(skin, view, gx, rows[2], [
                ("deck_setcue", 50, {}), ("deck_cue_play", 54, {}), ("deck_back_to_top", 44, {}),
                ("deck_unload", 44, {}), (None, 6, {}), ("deck_rev", 40, {}),
                ("deck_fwd", 40, {}), (None, 6, {}), ("deck_scratch", 54, {}),
                ("deck_brake", None, {"switch": True})], deck, accent=colour, width=iw)
        elif page == 2:
            row(skin, view, gx, rows[0], [
                ("label_loop", 30, {"kind": "label"}),
                ("deck_loop_sixteenth", 32, loop), ("deck_loop_eighth", 32, loop),
                ("deck_loop_quarter", 32, loop), ("deck_loop_half", 32, loop),
                ("deck_loop_16", 28, loop), ("deck_loop_32", 28, loop), (None, 6, {}),
                ("deck_loop_prev", 50, {}), ("deck_loop_next", 50, {}),
                ("deck_loop_out_or_reloop", None, {})], deck, accent=colour, width=iw)
            row(skin, view, gx, rows[1],
                [(f"deck_loop{n}", 50, {}) for n in range(1, 6)] + [
                (None, 6, {}), ("dropdown_send_loop_to", None, {"kind": "dropdown"})],
                deck, accent=colour, width=iw)
            row(skin, view, gx, rows[2], [
                ("label_skipbeat", 30, {"kind": "label"}), ("deck_skip_bar_prev", 56, {}),
                ("deck_skip_bar", 56, {})], deck, accent=colour, width=iw)
        elif page == 3:
            label(skin, "label_effects", gx + 5 * (TAB_W + 3) + 8, gy + 1, 120, 12, deck,
                  colour=DIM)
            step = (iw + 2) // len(EFFECTS)
            for i, fx in enumerate(EFFECTS):
                fx_x = gx + i * step
                button(skin, f"deck_fx_{fx}", fx_x, rows[0], step - 3, ROW_H, deck, switch=True,
                       accent=colour)
                for j, part in enumerate(("drywet", "param1", "param2")):
                    knob(skin, view, f"deck_fx_{fx}_{part}", fx_x + 1 + j * 21, rows[1], 18, deck,
                         accent=colour)
                    label(skin, f"deck_fx_{fx}_{part}_val", fx_x + j * 21, rows[2] + 2, 20, 14,
                          deck, align="center", colour=DIM, size=1)
        else:
            row(skin, view, gx, rows[0], [
                ("deck_analogin", 58, {"switch": True}), ("deck_timecodein", 64, {"switch": True}),
                ("deck_timecode_relative", 60, {"switch": True}), (None, 12, {}),
                ("label_sync", 34, {"kind": "label", "align": "right"}),
                ("deck_match", 50, {}), ("deck_sync_to_a", 50, {}),
                ("deck_sync_to_b", 50, {})], deck, accent=colour, width=iw)
            view.word(gx + 4, rows[1] + 6, "JOG", DIM, scale=1)
            view.well(gx + 40, rows[1] + 2, 240, 14)
            slider(skin, "deck_jw", gx + 40, rows[1] + 2, 240, 14, deck, cursor=(10, 14),
                   accent=colour)

    pages(skin, pic, atlas, tabs, f"_deck_{DECK_LETTERS[deck].lower()}", gx, gy, iw,
          DECK_GROUP_H, DECK_PAGES, fill)


def mixer_area(skin, pic, atlas):
    mx, my, mw, mh = MIXER
    view = View(pic)
    skin.comment("mixer")
    view.panel(mx, my, mw, mh)
    strip = 54
    for column, deck in enumerate([2, 0, 1, 3]):
        x = mx + 6 + column * strip
        colour = DECK_COLOURS[deck]
        label(skin, "label_deck", x, my + 2, 50, 11, deck, align="center", colour=colour)
        knob(skin, view, "deck_gain", x + 2, my + 15, 24, deck, accent=colour)
        label(skin, "label_gain", x + 28, my + 15, 24, 11, deck, align="center", colour=DIM)
        label(skin, "deck_gain_val", x + 26, my + 27, 28, 11, deck, align="center", colour=TEXT)
        # Each band: the knob with its value below, right of it the caption over the kill.
        for band, (eq, kill, caption, value) in enumerate(
                (("deck_eq_high", "deck_kill_high", "label_eqhigh", "deck_eq_high_val"),
                 ("deck_eq_mid", "deck_kill_mid", "label_eqmid", "deck_eq_mid_val"),
                 ("deck_eq_low", "deck_kill_low", "label_eqlow", "deck_eq_low_val"))):
            y = my + 44 + band * 36
            knob(skin, view, eq, x, y, 22, deck, accent=colour)
            label(skin, caption, x + 24, y - 2, 28, 11, deck, align="center", colour=DIM)
            button(skin, kill, x + 24, y + 10, 28, 14, deck, switch=True, accent=RED)
            label(skin, value, x - 2, y + 24, 25, 11, deck, align="center", colour=DIM)
        button(skin, "deck_monitor", x + 2, my + 154, 46, 18, deck, switch=True, accent=YELLOW)
        view.well(x + 6, my + 177, 20, 146)
        slider(skin, "deck_volume", x + 6, my + 177, 20, 146, deck, cursor=(20, 10),
               accent=colour)
        view.well(x + 32, my + 177, 8, 146)
        meter(skin, "vm_deck", x + 32, my + 177, 8, 146, deck)
    # Master column: gain and balance, limiter, headphones (level, mix,
    # split), meters with the clip light on top.
    x = mx + 6 + 4 * strip + 4
    w = mx + mw - 6 - x
    label(skin, "label_gain_master", x, my + 2, w, 11, align="center", colour=DIM)
    knob(skin, view, "master_gain", x + 4, my + 15, 24)
    knob(skin, view, "master_balance", x + w - 28, my + 15, 24)
    label(skin, "master_gain_val", x, my + 41, w, 11, align="center", colour=DIM)
    button(skin, "limiter", x + 2, my + 55, w - 4, 16, switch=True, accent=GREEN)
    label(skin, "label_gain_monitor", x, my + 75, w, 11, align="center", colour=DIM)
    knob(skin, view, "monitor_gain", x + 4, my + 88, 24, accent=YELLOW)
    label(skin, "monitor_gain_val", x + 30, my + 94, w - 30, 12, align="center", colour=TEXT)
    label(skin, "label_pfl_mix", x, my + 115, w, 11, align="center", colour=DIM)
    knob(skin, view, "cue_pfl_mix", x + 4, my + 128, 24, accent=YELLOW)
    label(skin, "pfl_mix_val", x + 30, my + 134, w - 30, 12, align="center", colour=TEXT)
    button(skin, "phones_split", x + 2, my + 156, w - 4, 16, switch=True, accent=YELLOW)
    # The meters' lit picture: the usual gradient, and above a gap the top
    # eight pixels (from -0.1 dB up, and whenever the output clipped in the
    # last second) a red block: the clip light.
    mtop, mheight = my + 188, 135
    lit = atlas.take(24, mheight)
    for i, action in enumerate(("vm_masterl", "vm_masterr")):
        mxx = x + w // 2 - 12 + i * 14
        view.well(mxx, mtop, 10, mheight)
        ax, ay = lit[0] + i * 14, lit[1]
        for k in range(mheight):
            level = 1.0 - k / (mheight - 1)
            if k < 8:
                colour = "#FF2020"
            elif k < 10:
                colour = WELL
            elif level > 0.75:
                colour = "#F1C40F"
            else:
                colour = "#2ECC71"
            View(pic).fill(ax, ay + k, 10, 1, colour)
        meter(skin, action, mxx, mtop, 10, mheight, activeupx=ax, activeupy=ay)
    view.word(x + w // 2 - 28, mtop - 9, "CLIP", DIM, scale=1)
    view.letter(x + w // 2 - 2, mtop + mheight + 3, "M", DIM, scale=1)
    # Crossfader with its lock to the video crossfader.
    view.fill(mx + 8, my + 330, mw - 16, 1, FRAME)
    view.well(mx + 54, my + 335, 200, 22)
    slider(skin, "crossfader", mx + 54, my + 335, 200, 22, cursor=(14, 22))
    button(skin, "lock_crossfaders", mx + 258, my + 337, 44, 18, switch=True)
    view.fill(mx + 8, my + 361, mw - 16, 1, FRAME)
    # Microphone: captions over the knobs, values below, kills under the
    # equaliser; talk-over and on-air; the recorder.
    y = my + 364
    label(skin, "label_microphone", mx + 6, y, 68, 12, colour=DIM, size=2)
    button(skin, "talkover", mx + 6, y + 16, 68, 18, switch=True, accent=YELLOW)
    button(skin, "onair", mx + 6, y + 38, 68, 18, switch=True, accent=RED)
    for i, (gain, caption, value, kill) in enumerate(
            (("mic_gain", "label_gain_mic", "mic_gain_val", None),
             ("mic_eq_high", "label_eqhigh_mic", "mic_eq_high_val", "mic_kill_high"),
             ("mic_eq_mid", "label_eqmid_mic", "mic_eq_mid_val", "mic_kill_mid"),
             ("mic_eq_low", "label_eqlow_mic", "mic_eq_low_val", "mic_kill_low"))):
        cx = mx + 78 + i * 31
        label(skin, caption, cx, y, 29, 11, align="center", colour=DIM)
        knob(skin, view, gain, cx + 4, y + 12, 22)
        label(skin, value, cx, y + 35, 29, 11, align="center", colour=DIM)
        if kill:
            button(skin, kill, cx + 1, y + 47, 27, 12, switch=True, accent=RED)
    view.well(mx + 82, y + 51, 22, 6)
    meter(skin, "vm_microphone", mx + 82, y + 51, 22, 6)
    button(skin, "recording", mx + 204, y, 40, 18, switch=True, accent=RED)
    label(skin, "record_time", mx + 246, y + 2, mw - 252, 14, align="right", colour=TEXT, size=2)


def side_panel(skin, pic, atlas, tabs):
    x, y, w, h = SIDE
    top = y + 20
    inner = w - 8

    def fill(view, page):
        rows_y = [top + 2 + i * 24 for i in range(8)]
        if page == 0:
            rows = [
                [("list_new", 76, {}), ("list_delete", 76, {}), ("list_load", 76, {}),
                 ("list_saveas", None, {})],
                [("add_dir", 76, {}), ("remove", 76, {}), ("clear", 76, {}),
                 ("list_tag_edit", None, {})],
                [("drag_up", 76, {}), ("drag_down", 76, {}), ("shuffle", 76, {}),
                 ("show_info_window", None, {})],
                [("list_color_clear", 46, {})] +
                [(f"list_color_{n}", 36 if n < 7 else None, {}) for n in range(1, 8)],
                [("list_filter_all", 76, {}), ("list_filter_audio", 76, {"switch": True}),
                 ("list_filter_video", 76, {"switch": True}),
                 ("list_filter_karaoke", None, {"switch": True})],
                [("random", 76, {"switch": True})],
            ]
            for r, items in enumerate(rows):
                row(skin, view, x + 4, rows_y[r], items, h=20, width=inner)
            yy = rows_y[len(rows)]
            label(skin, "label_preview", x + 4, yy + 3, 64, 14, colour=DIM)
            view.well(x + 71, yy + 3, inner - 67, 14)
            slider(skin, "preview", x + 71, yy + 3, inner - 67, 14, cursor=(10, 14))
        elif page == 1:
            row(skin, view, x + 4, rows_y[0], [
                ("autodj", 76, {"switch": True}),
                ("autodj_next", 56, {}), ("autodj_to_left", 52, {}),
                ("autodj_to_right", None, {})], h=20, width=inner)
            yy = rows_y[1] + 3
            label(skin, "label_cf_curve", x + 4, yy, 64, 14, colour=DIM)
            view.well(x + 71, yy, 170, 14)
            slider(skin, "cf_curve", x + 71, yy, 170, 14, cursor=(10, 14))
            label(skin, "cf_curve_val", x + 245, yy, inner - 241, 14, colour=TEXT)
            yy = rows_y[2] + 3
            label(skin, "label_master_monitor", x + 4, yy, 110, 14, colour=DIM)
            view.well(x + 117, yy, inner - 113, 14)
            slider(skin, "cue_pgm_mix", x + 117, yy, inner - 113, 14, cursor=(10, 14),
                   accent=YELLOW)
            label(skin, "status_background_processing", x + 4, rows_y[3] + 3, inner, 14,
                  colour=DIM)
        else:
            # The preview where the two enable buttons are while video is off.
            pw, ph = 208, 117
            view.well(x + 4, top + 2, pw, ph)
            skin.element("video", "video_preview", None, posx=x + 4, posy=top + 2, width=pw,
                         height=ph)
            bx = x + 8 + pw
            bw = x + w - 4 - bx
            button(skin, "enable_video", bx, top + 2, bw, 20, accent=GREEN)
            button(skin, "enable_karaoke", bx, top + 26, bw, 20, accent=GREEN)
            button(skin, "karaoke_singers", bx, top + 50, bw, 20)
            button(skin, "about", bx, top + 74, bw, 20)
            yy = top + ph + 7
            dropdown(skin, "dropdown_video_fx", x + 4, yy, 100, 20, 0, colour=DECK_COLOURS[0])
            dropdown(skin, "dropdown_video_transition", x + 107, yy, inner - 206, 20)
            dropdown(skin, "dropdown_video_fx", x + w - 104, yy, 100, 20, 1,
                     colour=DECK_COLOURS[1])
            for i, action in enumerate(("cf_audio", "cf_video")):
                yy = top + ph + 33 + i * 24
                view.word(x + 6, yy + 4, ("AUDIO", "VIDEO")[i], DIM, scale=1)
                view.well(x + 44, yy, inner - 40, 16)
                slider(skin, action, x + 44, yy, inner - 40, 16, cursor=(12, 16))

    pages(skin, pic, atlas, tabs, "_side", x, y, w, h, SIDE_PAGES, fill)


def check_layout(skin):
    """Every element inside the window (or its page) and apart from the
    others on the same page; the same rule the started program's test
    checks, here so a layout change fails at once."""
    pages = {}
    for name, x, y, w, h, page in skin.names:
        if page is None:
            assert 0 <= x and 0 <= y and x + w <= WIDTH and y + h <= HEIGHT, name
        pages.setdefault(page, []).append((name, x, y, w, h))
    for page, items in pages.items():
        for i, (a, ax, ay, aw, ah) in enumerate(items):
            for b, bx, by, bw, bh in items[i + 1:]:
                apart = ax + aw <= bx or bx + bw <= ax or ay + ah <= by or by + bh <= ay
                assert apart, f"{a} and {b} overlap"


# The venue edition's zone playlist (`lh_playlist`, the list the scheduling
# service fills): over the right part of the tabbed area (a window element:
# only the playlist and the browser live on the library page). The program
# shows it only in the venue edition, so the skin is otherwise unchanged.
ZONE_LIST_W = 420


def zone_playlist(skin, bx, by, bw, bh, common):
    x = bx + bw - ZONE_LIST_W
    skin.element("list", "lh_playlist", None, posx=x, posy=by, width=ZONE_LIST_W,
                 height=bh, upx=x, upy=by, fontcolorloaded=GREEN,
                 maincursorfontcolor="#FFFFFF", nextcursorfontcolor=YELLOW,
                 headerfillcolor=PANEL, headerbordercolor=FRAME, **common)
    # It lies over the tabbed area by design, so it is left out of the
    # layout's apart check.
    skin.names = [n for n in skin.names if n[0] != "lh_playlist"]


def build():
    atlas = Atlas()
    # The atlas takes its rectangles while the layout is built; the picture
    # is made large enough for all of them afterwards.
    big = Picture(WIDTH, HEIGHT + 1400, BACK)
    view = View(big)
    skin = Skin()
    tabs = Tabs(big, atlas)

    # Title bar: the program's name and clock on the left, window and program buttons on the right.
    view.fill(0, 0, WIDTH, 28, TOPBAR)
    view.fill(0, 28, WIDTH, 1, FRAME)
    view.word(10, 8, "HALVORSMERE", "#E6E6E6")
    skin.comment("title bar")
    label(skin, "time", 156, 6, 80, 16, colour=DIM, back=TOPBAR)
    view.fill(POS_CURSOR[0], POS_CURSOR[1], 3, 18, "#FFFFFF")
    x = WIDTH - 6
    for action, w in reversed((("show_hints", 56), ("learn", 60), ("cfg", 70), ("reload_skin", 62),
                               ("minimize", 74), ("maximize", 86), ("close", 56))):
        x -= w
        # Learn stays on while the user picks controls and presses their keys.
        button(skin, action, x, 4, w, 20, switch=action in ("learn", "show_hints"))
        x -= 4

    for deck, (x0, y0) in enumerate(DECK_ORIGINS):
        deck_area(skin, big, atlas, tabs, deck, x0, y0)
    mixer_area(skin, big, atlas)

    skin.comment("tabs, search and lists")
    tx, ty = 6, TAB_ROW_Y
    for action, w in (("playlist_sel", 76), ("fx_samples_sel", 84), ("fx_mic_sel", 70),
                      ("fx_master_sel", 84)):
        button(skin, action, tx, ty, w, 20, switch=action != "playlist_sel")
        tx += w + 4
    tx += 16
    sx, sy, sw, sh = tx, ty, 260, 20
    view.well(sx, sy, sw, sh)
    skin.element("editarea", "et_search", None, posx=sx, posy=sy, width=sw, height=sh,
                 fontcolor=TEXT, backcolor=WELL, fontsize=2, fontalign="left")
    tx += sw + 4
    for action, w in (("search_stop", 86), ("ss_preview", 80), ("add", 70), ("fx_mic_add", 90),
                      ("fx_master_add", 106)):
        button(skin, action, tx, ty, w, 20, switch=action == "ss_preview")
        tx += w + 4
    bx, by, bw, bh = BIG_TAB
    view.panel(bx, by, bw, bh)
    view.well(bx + 1, by + 1, BROWSER_W - 2, bh - 2)
    view.well(bx + BROWSER_W + 5, by + 1, bw - BROWSER_W - 6, bh - 2)
    skin.element("group", "big_tab", None, posx=bx, posy=by, width=bw, height=bh,
                 transparent="yes", up0x=bx, up0y=by, backcolor=PANEL, bordercolor=FRAME)
    common = dict(fontcolor="#C8CCD2", fontsize=2, gridcolor="#1C1F24", cursorcolor="#2F4A66",
                  slidercolor="#3A3F48", headerfontcolor=DIM, borderactivecolor=ORANGE)
    # Page 0 of the tabbed area: positions are inside the page.
    skin.element("browser", "browser", None, posx=0, posy=0, width=BROWSER_W, height=bh,
                 upx=bx, upy=by, fontcolorselected="#FFFFFF", cursorbordercolor="#3FA9F5",
                 sliderbordercolor=FRAME, **common)
    skin.element("list", "playlist", None, posx=BROWSER_W + 4, posy=0, width=bw - BROWSER_W - 4,
                 height=bh, upx=bx + BROWSER_W + 4, upy=by, fontcolorloaded=GREEN,
                 maincursorfontcolor="#FFFFFF", nextcursorfontcolor=YELLOW,
                 headerfillcolor=PANEL, headerbordercolor=FRAME, **common)
    # The lists sit on the tabbed area's page, not on the window.
    skin.names = [n for n in skin.names if n[0] not in ("browser", "playlist")]
    zone_playlist(skin, bx, by, bw, bh, common)

    skin.comment("side panel: lists, automix, video")
    side_panel(skin, big, atlas, tabs)

    skin.comment("look of the generated effect and sampler panels")
    skin.element("button", "button_template", None, graphics_mode=1, width=100, height=18,
                 posx=0, posy=0, isswitch="yes", showlabel="yes", fontsize=2, fontalign="center",
                 fontcolor="#C8CCD2", fontcolorpressed="#FFFFFF", fontcolorswitched="#101214",
                 backcolor="#2A2E35", backcolorover="#3A3F48", backcolordown="#2A2E35",
                 backcolorsel=ORANGE, backcoloroversel="#FF381F", backcolordownsel=ORANGE)
    skin.element("slider", "slider_template", None, graphics_mode=1, width=100, height=10,
                 posx=0, posy=0, cursorwidth=10, cursorheight=10, backcolor=WELL,
                 backcolorover="#14161A", slidercolor="#B8BEC6", slidercolorover=ORANGE)
    skin.element("textarea", "textarea_template", None, graphics_mode=1, width=100, height=14,
                 posx=0, posy=0, fontcolor=DIM, fontname="small", fontsize=2, fontstyle="normal",
                 fontalign="center", backcolor=PANEL, transparent="no", bordervisible="no")
    # Templates give a look only; they are never shown.
    skin.names = [n for n in skin.names if not n[0].endswith("_template")]
    check_layout(skin)

    assert atlas.height() <= big.height, "the picture's rows below the window ran out"
    pic = Picture(WIDTH, atlas.height(), BACK)
    pic.rows = big.rows[:atlas.height()]
    xml = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by scripts/make-default-skin.py; edit the script, not this file. -->",
           f'<skin skinname="{NAME}" targetversion="2" screenwidth="{WIDTH}" '
           f'screenheight="{HEIGHT}" dontuselabelsontimepitch="yes">',
           f'  <window action="main" width="{WIDTH}" height="{HEIGHT}" upx="0" upy="0" '
           f'usecolors="no" backcolor="{BACK}" bordercolor="{FRAME}">']
    xml += skin.lines
    xml += ["  </window>", "</skin>", ""]
    return "\n".join(xml).encode("utf-8"), pic.png()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "skins")
    os.makedirs(folder, exist_ok=True)
    xml, png = build()
    with open(os.path.join(folder, NAME + ".xml"), "wb") as out:
        out.write(xml)
    with open(os.path.join(folder, NAME + ".png"), "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
