#!/usr/bin/env python3
"""Writes the default skin: skins/vorlentix_vj7.xml and skins/vorlentix_vj7.png.

A dark four-deck layout for 1024 x 768: decks A and C on the left, B and D on
the right, the mixer between them, the search field and the tabbed list area
(browser and playlist on its first page) below. Buttons, sliders and labels
are drawn in colour mode; the picture carries only the background: panels,
frames, the dark wells behind the waveforms, lists and meters, and the deck
letters. The output depends on nothing but this file, so running it again
gives the same bytes. Usage: make-default-skin.py [output folder]
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 1024, 768
NAME = "vorlentix_vj7"

BACK = "#15171B"
TOPBAR = "#0E0F12"
PANEL = "#1E2126"
FRAME = "#2C3037"
WELL = "#0B0C0E"
TEXT = "#E6E6E6"
DIM = "#8A9099"
DECK_COLOURS = ["#3FA9F5", "#FF583F", "#6FCF5A", "#C77DFF"]
DECK_LETTERS = "ABCD"

DECK_W, DECK_H = 390, 160
# Deck origins: A top left, B top right, C bottom left, D bottom right.
DECK_ORIGINS = [(8, 36), (626, 36), (8, 204), (626, 204)]
MIXER = (406, 36, 212, 328)
SEARCH = (8, 372, 300, 22)
BIG_TAB = (8, 400, 1008, 360)
BROWSER_W = 240

# 5 x 7 letters for the deck badges and the mixer.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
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

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Skin:
    def __init__(self):
        self.lines = []

    def element(self, kind, action, deck=None, **attrs):
        parts = [f'action="{action}"']
        if deck is not None:
            parts.append(f'deck="{deck}"')
        for key, value in attrs.items():
            parts.append(f'{key}="{value}"')
        self.lines.append(f"    <{kind} " + " ".join(parts) + "/>")

    def comment(self, text):
        self.lines.append(f"    <!-- {text} -->")


def button(skin, action, x, y, w, h, deck=None, switch=False, accent=DECK_COLOURS[1]):
    skin.element("button", action, deck, posx=x, posy=y, width=w, height=h, graphics_mode=1,
                 isswitch="yes" if switch else "no", showlabel="yes", fontsize=2,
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


def slider(skin, action, x, y, w, h, deck=None, cursor=(10, 10), accent="#FF583F", **extra):
    skin.element("slider", action, deck, posx=x, posy=y, width=w, height=h, graphics_mode=1,
                 cursorwidth=cursor[0], cursorheight=cursor[1], backcolor=WELL,
                 backcolorover="#14161A", slidercolor="#B8BEC6", slidercolorover=accent, **extra)


def meter(skin, action, x, y, w, h, deck=None):
    skin.element("vumeter", action, deck, posx=x, posy=y, width=w, height=h, colorlow="#2ECC71",
                 colormid="#F1C40F", colorhigh="#E74C3C", activestepsize=2)


def build():
    pic = Picture(WIDTH, HEIGHT, BACK)
    skin = Skin()

    # Title bar: clock on the left, window and program buttons on the right.
    pic.fill(0, 0, WIDTH, 30, TOPBAR)
    pic.fill(0, 30, WIDTH, 1, FRAME)
    skin.comment("title bar")
    label(skin, "time", 8, 6, 80, 18, colour=DIM, back=TOPBAR)
    button(skin, "cfg", 820, 5, 56, 20)
    button(skin, "reload_skin", 880, 5, 56, 20)
    button(skin, "minimize", 942, 5, 22, 20)
    button(skin, "maximize", 966, 5, 22, 20)
    button(skin, "close", 990, 5, 26, 20)

    for deck, (x0, y0) in enumerate(DECK_ORIGINS):
        colour = DECK_COLOURS[deck]
        skin.comment(f"deck {DECK_LETTERS[deck]}")
        pic.panel(x0, y0, DECK_W, DECK_H)
        pic.fill(x0 + 1, y0 + 1, 3, DECK_H - 2, colour)
        pic.letter(x0 + 10, y0 + 8, DECK_LETTERS[deck], colour)
        label(skin, "deck_songname", x0 + 28, y0 + 6, 290, 18, deck, colour=TEXT, size=3)
        label(skin, "deck_bpm", x0 + 322, y0 + 6, 60, 18, deck, align="right", colour=colour,
              size=3, style="bold")
        pic.well(x0 + 8, y0 + 28, 338, 60)
        skin.element("sounddisplay", "sd_deck", deck, posx=x0 + 8, posy=y0 + 28, width=338,
                     height=60, datacolor=colour, cursorcolor="#FFFFFF", cuecolor="#FFD23F",
                     loopcolor="#6FCF5A", fontcolor=DIM, fontsize=2, drawmode=0)
        pic.well(x0 + 356, y0 + 28, 26, 96)
        slider(skin, "deck_pitch", x0 + 356, y0 + 28, 26, 96, deck, cursor=(26, 8), accent=colour)
        label(skin, "deck_pitch_tempo", x0 + 348, y0 + 128, 40, 14, deck, align="center",
              colour=DIM, size=1)
        pic.well(x0 + 8, y0 + 94, 338, 22)
        slider(skin, "deck_pos", x0 + 8, y0 + 94, 338, 22, deck, cursor=(3, 22), accent=colour,
               audiocolor=colour)
        label(skin, "deck_elapsed", x0 + 8, y0 + 120, 110, 14, deck, colour=TEXT)
        label(skin, "deck_remained", x0 + 236, y0 + 120, 110, 14, deck, align="right", colour=DIM)
        button(skin, "deck_cue", x0 + 8, y0 + 136, 64, 20, deck, accent="#FFD23F")
        button(skin, "deck_play_pause", x0 + 76, y0 + 136, 64, 20, deck, switch=True, accent=colour)
        button(skin, "deck_sync", x0 + 144, y0 + 136, 54, 20, deck, accent=colour)
        button(skin, "deck_load", x0 + 292, y0 + 136, 54, 20, deck, accent=colour)

    mx, my, mw, mh = MIXER
    skin.comment("mixer")
    pic.panel(mx, my, mw, mh)
    for column, deck in enumerate([2, 0, 1, 3]):
        x = 414 + column * 44
        pic.well(x, 52, 18, 200)
        slider(skin, "deck_volume", x, 52, 18, 200, deck, cursor=(18, 10),
               accent=DECK_COLOURS[deck])
        pic.well(x + 22, 52, 8, 200)
        meter(skin, "vm_deck", x + 22, 52, 8, 200, deck)
        pic.letter(x + 10, 258, DECK_LETTERS[deck], DECK_COLOURS[deck], scale=1)
    for x, action in ((584, "vm_masterl"), (598, "vm_masterr")):
        pic.well(x, 52, 10, 200)
        meter(skin, action, x, 52, 10, 200)
    pic.letter(594, 258, "M", DIM, scale=1)
    pic.well(414, 280, 150, 12)
    slider(skin, "master_gain", 414, 280, 150, 12, cursor=(8, 12))
    label(skin, "master_gain_val", 568, 278, 44, 16, align="right", colour=DIM, size=1)
    pic.fill(mx + 8, 306, mw - 16, 1, FRAME)
    pic.well(430, 322, 152, 26)
    slider(skin, "crossfader", 430, 322, 152, 26, cursor=(14, 26))

    skin.comment("search and lists")
    sx, sy, sw, sh = SEARCH
    pic.well(sx, sy, sw, sh)
    skin.element("editarea", "et_search", None, posx=sx, posy=sy, width=sw, height=sh,
                 fontcolor=TEXT, backcolor=WELL, fontsize=2, fontalign="left")
    bx, by, bw, bh = BIG_TAB
    pic.panel(bx, by, bw, bh)
    pic.well(bx + 1, by + 1, BROWSER_W - 2, bh - 2)
    pic.well(bx + BROWSER_W + 5, by + 1, bw - BROWSER_W - 6, bh - 2)
    skin.element("group", "big_tab", None, posx=bx, posy=by, width=bw, height=bh,
                 transparent="yes", up0x=bx, up0y=by, backcolor=PANEL, bordercolor=FRAME)
    common = dict(fontcolor="#C8CCD2", fontsize=2, gridcolor="#1C1F24", cursorcolor="#2F4A66",
                  slidercolor="#3A3F48", headerfontcolor=DIM, borderactivecolor="#FF583F")
    # Page 0 of the tabbed area: positions are inside the page.
    skin.element("browser", "browser", None, posx=0, posy=0, width=BROWSER_W, height=bh,
                 upx=bx, upy=by, fontcolorselected="#FFFFFF", cursorbordercolor="#3FA9F5",
                 sliderbordercolor=FRAME, **common)
    skin.element("list", "playlist", None, posx=BROWSER_W + 4, posy=0, width=bw - BROWSER_W - 4,
                 height=bh, upx=bx + BROWSER_W + 4, upy=by, fontcolorloaded="#6FCF5A",
                 maincursorfontcolor="#FFFFFF", nextcursorfontcolor="#FFD23F",
                 headerfillcolor=PANEL, headerbordercolor=FRAME, **common)

    skin.comment("look of the generated effect and sampler panels")
    skin.element("button", "button_template", None, graphics_mode=1, width=100, height=18,
                 posx=0, posy=0, isswitch="yes", showlabel="yes", fontsize=2, fontalign="center",
                 fontcolor="#C8CCD2", fontcolorpressed="#FFFFFF", fontcolorswitched="#101214",
                 backcolor="#2A2E35", backcolorover="#3A3F48", backcolordown="#2A2E35",
                 backcolorsel="#FF583F", backcoloroversel="#FF381F", backcolordownsel="#FF583F")
    skin.element("slider", "slider_template", None, graphics_mode=1, width=100, height=10,
                 posx=0, posy=0, cursorwidth=10, cursorheight=10, backcolor=WELL,
                 backcolorover="#14161A", slidercolor="#B8BEC6", slidercolorover="#FF583F")
    skin.element("textarea", "textarea_template", None, graphics_mode=1, width=100, height=14,
                 posx=0, posy=0, fontcolor=DIM, fontname="small", fontsize=2, fontstyle="normal",
                 fontalign="center", backcolor=PANEL, transparent="no", bordervisible="no")

    xml = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by scripts/make-default-skin.py; edit the script, not this file. -->",
           f'<skin skinname="{NAME}" targetversion="2" screenwidth="{WIDTH}" '
           f'screenheight="{HEIGHT}">',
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
