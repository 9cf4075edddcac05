#!/usr/bin/env python3
"""Writes the default skin: skins/vorlentix_vj7.xml and skins/vorlentix_vj7.png.

A dark four-deck layout for 1280 x 720, so it fits every common laptop
screen: decks A and C on the left, B and D on the right, each with its song
line, waveform, position bar, transport, key, hot cue, loop, beat jump,
effect and filter controls; the mixer between them (gain, equaliser with
kills, headphone cue, faders and meters per channel, master, headphone mix,
crossfader, microphone and recorder); the tab buttons, the search field and
the tabbed area (browser and playlist on its first page, the sampler slots
and effect panels on the others) below. Buttons, sliders and labels are
drawn in colour mode; the picture carries only the background: panels,
frames, the dark wells behind the waveforms, lists and meters, the knob
discs, the deck letters and the program's name. The output depends on nothing but this file, so running it again
gives the same bytes. Usage: make-default-skin.py [output folder]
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
DECK_COLOURS = ["#3FA9F5", "#FF583F", "#6FCF5A", "#C77DFF"]
DECK_LETTERS = "ABCD"

KNOB = "#2A2E35"

DECK_W, DECK_H = 474, 194
MIXER = (486, 32, 308, 392)
# Deck origins: A top left, B top right, C bottom left, D bottom right.
DECK_ORIGINS = [(6, 32), (800, 32), (6, 230), (800, 230)]
TAB_ROW_Y = 430
BIG_TAB = (6, 456, 1268, 258)
BROWSER_W = 260
# The position bars' cursor picture, under the Close button, which covers it.
POS_CURSOR = (1222, 5)

# 5 x 7 letters for the deck badges and the mixer.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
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


def knob(skin, pic, action, x, y, size, deck=None, accent="#FF583F"):
    """A round knob: the disc is in the picture, the pointer line is drawn by the control."""
    pic.disc(x + size // 2, y + size // 2, size // 2, KNOB, FRAME)
    skin.element("slider", action, deck, posx=x, posy=y, width=size, height=size, isknob="yes",
                 rotation=270, radius=size // 2 - 2, useline="yes", linewidth=2,
                 cursorsize=size // 2 - 4, cursorcolor="#D8DCE2", focusedcursorcolor=accent)


def deck_area(skin, pic, deck, x0, y0):
    colour = DECK_COLOURS[deck]
    skin.comment(f"deck {DECK_LETTERS[deck]}")
    pic.panel(x0, y0, DECK_W, DECK_H)
    pic.fill(x0 + 1, y0 + 1, 3, DECK_H - 2, colour)
    pic.letter(x0 + 9, y0 + 6, DECK_LETTERS[deck], colour)
    inner = DECK_W - 60  # waveform, position bar and button rows; the pitch column is right of it
    px = x0 + 8 + inner + 6  # pitch column
    pw = DECK_W - inner - 20
    # Song line: artist and title, key, BPM with its tap/edit button.
    label(skin, "deck_songname", x0 + 24, y0 + 4, inner - 196, 18, deck, colour=TEXT, size=3)
    label(skin, "deck_pitch_key_label", x0 + inner - 168, y0 + 4, 110, 18, deck, align="right",
          colour=DIM)
    label(skin, "deck_bpm", x0 + inner - 56, y0 + 4, 64, 18, deck, align="right", colour=colour,
          size=3, style="bold")
    button(skin, "deck_edit_bpm", px, y0 + 4, pw, 18, deck, accent=colour)
    # Waveform with beat and cue marks, then the position bar with the song's overview.
    pic.well(x0 + 8, y0 + 26, inner, 52)
    skin.element("sounddisplay", "sd_deck", deck, posx=x0 + 8, posy=y0 + 26, width=inner,
                 height=52, datacolor=colour, cursorcolor="#FFFFFF", cuecolor="#FFD23F",
                 loopcolor="#6FCF5A", fontcolor=DIM, fontsize=2, drawmode=0)
    # Picture mode, because only it draws the song's overview: the background
    # is the well in the picture, the cursor a white bar hidden under Close.
    pic.well(x0 + 8, y0 + 82, inner, 18)
    skin.element("slider", "deck_pos", deck, posx=x0 + 8, posy=y0 + 82, width=inner, height=18,
                 cursorwidth=3, cursorheight=18, cursorupx=POS_CURSOR[0], cursorupy=POS_CURSOR[1],
                 audiocolor=colour)
    label(skin, "deck_elapsed", x0 + 8, y0 + 103, 120, 15, deck, colour=TEXT)
    label(skin, "deck_remained", x0 + 8 + inner - 120, y0 + 103, 120, 15, deck, align="right",
          colour=DIM)
    label(skin, "deck_cutoff", x0 + 8 + inner // 2 - 60, y0 + 103, 120, 15, deck,
          align="center", colour=DIM, size=2)
    # Pitch column: slider, its value, reset, bend down and up.
    pic.well(px + (pw - 26) // 2, y0 + 26, 26, 74)
    slider(skin, "deck_pitch", px + (pw - 26) // 2, y0 + 26, 26, 74, deck, cursor=(26, 8),
           accent=colour)
    label(skin, "deck_pitch_tempo", px - 4, y0 + 103, pw + 8, 15, deck, align="center",
          colour=DIM, size=2)
    button(skin, "deck_reset_pitch", px, y0 + 121, pw, 20, deck, accent=colour)
    half = (pw - 2) // 2
    button(skin, "deck_bend_down", px, y0 + 144, half, 20, deck, accent=colour)
    button(skin, "deck_bend_up", px + pw - half, y0 + 144, half, 20, deck, accent=colour)
    knob(skin, pic, "deck_pitch_key", px + (pw - 22) // 2, y0 + 167, 22, deck, accent=colour)

    def row(y, items, h=20):
        x = x0 + 8
        for action, w, opts in items:
            if action is None:
                x += w
                continue
            if opts.get("knob"):
                knob(skin, pic, action, x, y - 1, 22, deck, accent=colour)
            else:
                button(skin, action, x, y, w, h, deck, switch=opts.get("switch", False),
                       accent=opts.get("accent", colour))
            x += w + 3

    # Transport and key; Load takes what the row leaves.
    transport = [("deck_cue", 42, {"accent": "#FFD23F"}),
                 ("deck_play_pause", 42, {}),
                 ("deck_sync", 40, {}), (None, 4, {}),
                 ("deck_key_lock", 58, {"switch": True}),
                 ("deck_key_down", 40, {}), ("deck_key_up", 40, {}), (None, 4, {}),
                 ("deck_reverse", 56, {"switch": True}), (None, 4, {})]
    used = sum(w + (3 if action else 0) for action, w, _ in transport)
    row(y0 + 121, transport + [("deck_load", inner - used, {})])
    # Hot cues and loops.
    row(y0 + 144, [("deck_cuepos_1", 21, {"accent": "#FFD23F"}),
                   ("deck_cuepos_2", 21, {"accent": "#FFD23F"}),
                   ("deck_cuepos_3", 21, {"accent": "#FFD23F"}),
                   ("deck_cuepos_4", 21, {"accent": "#FFD23F"}), (None, 8, {}),
                   ("deck_loop_1", 23, {"switch": True, "accent": "#6FCF5A"}),
                   ("deck_loop_2", 23, {"switch": True, "accent": "#6FCF5A"}),
                   ("deck_loop_4", 23, {"switch": True, "accent": "#6FCF5A"}),
                   ("deck_loop_8", 23, {"switch": True, "accent": "#6FCF5A"}),
                   ("deck_loop_less", 28, {}), ("deck_loop_more", 28, {}), (None, 8, {}),
                   ("deck_loop_in_end", 34, {}), ("deck_loop_out", 38, {}),
                   ("deck_loop_reloop", 53, {})])
    # Beat jumps, effect with its parameter, filter.
    row(y0 + 168, [("deck_skip_beat_prev", 56, {}), ("deck_skip_beat", 56, {}), (None, 10, {}),
                   ("fx_sel", 30, {"switch": True}), ("deck_fx_echo", 46, {"switch": True}),
                   ("deck_fx_echo_param1", 22, {"knob": True})])
    label(skin, "deck_fx_echo_param1_val", x0 + 8 + 59 * 2 + 10 + 33 + 49 + 25, y0 + 171, 40, 15,
          deck, colour=DIM, size=2)
    button(skin, "fx_add", x0 + 8 + inner - 134, y0 + 168, 46, 20, deck, accent=colour)
    label(skin, "label_filter", x0 + 8 + inner - 86, y0 + 171, 60, 15, deck, align="right",
          colour=DIM, size=2)
    knob(skin, pic, "deck_cutoff_filter", x0 + 8 + inner - 22, y0 + 167, 22, deck, accent=colour)


def mixer_area(skin, pic):
    mx, my, mw, mh = MIXER
    skin.comment("mixer")
    pic.panel(mx, my, mw, mh)
    strip = 54
    for column, deck in enumerate([2, 0, 1, 3]):
        x = mx + 6 + column * strip
        colour = DECK_COLOURS[deck]
        pic.letter(x + 21, my + 4, DECK_LETTERS[deck], colour, scale=1)
        knob(skin, pic, "deck_gain", x + 2, my + 14, 24, deck, accent=colour)
        label(skin, "label_gain", x + 28, my + 20, 22, 12, deck, align="center", colour=DIM)
        # Each band: the knob, and right of it the band's caption over its kill.
        for row, (band, kill, caption) in enumerate(
                (("deck_eq_high", "deck_kill_high", "label_eqhigh"),
                 ("deck_eq_mid", "deck_kill_mid", "label_eqmid"),
                 ("deck_eq_low", "deck_kill_low", "label_eqlow"))):
            y = my + 44 + row * 28
            knob(skin, pic, band, x, y, 22, deck, accent=colour)
            label(skin, caption, x + 24, y - 2, 26, 12, deck, align="center", colour=DIM)
            button(skin, kill, x + 24, y + 11, 26, 15, deck, switch=True, accent="#E74C3C")
        button(skin, "deck_monitor", x + 2, my + 130, 46, 18, deck, switch=True, accent="#FFD23F")
        pic.well(x + 6, my + 154, 20, 150)
        slider(skin, "deck_volume", x + 6, my + 154, 20, 150, deck, cursor=(20, 10),
               accent=colour)
        pic.well(x + 32, my + 154, 8, 150)
        meter(skin, "vm_deck", x + 32, my + 154, 8, 150, deck)
    # Master column: gain and balance, headphone mix, meters.
    x = mx + 6 + 4 * strip + 4
    w = mx + mw - 6 - x
    label(skin, "label_gain_master", x, my + 2, w, 12, align="center", colour=DIM, size=2)
    knob(skin, pic, "master_gain", x + 4, my + 16, 24)
    knob(skin, pic, "master_balance", x + w - 28, my + 16, 24)
    label(skin, "master_gain_val", x, my + 42, w, 12, align="center", colour=DIM, size=2)
    label(skin, "label_pfl_mix", x, my + 60, w, 12, align="center", colour=DIM, size=2)
    knob(skin, pic, "cue_pfl_mix", x + 4, my + 76, 24, accent="#FFD23F")
    label(skin, "pfl_mix_val", x + 30, my + 80, w - 30, 14, align="center", colour=TEXT, size=2)
    for i, action in enumerate(("vm_masterl", "vm_masterr")):
        mxx = x + w // 2 - 12 + i * 14
        pic.well(mxx, my + 110, 10, 194)
        meter(skin, action, mxx, my + 110, 10, 194)
    pic.letter(x + w // 2 - 2, my + 308, "M", DIM, scale=1)
    pic.fill(mx + 8, my + 320, mw - 16, 1, FRAME)
    pic.well(mx + (mw - 200) // 2, my + 328, 200, 24)
    slider(skin, "crossfader", mx + (mw - 200) // 2, my + 328, 200, 24, cursor=(14, 24))
    pic.fill(mx + 8, my + 358, mw - 16, 1, FRAME)
    # Microphone and recorder.
    y = my + 364
    label(skin, "label_microphone", mx + 6, y + 4, 70, 14, colour=DIM, size=2)
    for i, action in enumerate(("mic_gain", "mic_eq_low", "mic_eq_mid", "mic_eq_high")):
        knob(skin, pic, action, mx + 78 + i * 26, y, 22)
    button(skin, "recording", mx + 186, y + 1, 40, 20, switch=True, accent="#E74C3C")
    label(skin, "record_time", mx + 228, y + 4, mw - 234, 14, align="right", colour=TEXT, size=2)


# The venue edition's zone playlist (`lh_playlist`, the list the scheduling
# service fills): over the right part of the tabbed area (a window element:
# only the playlist and the browser live on the library page). The program
# shows it only in the venue edition, so the skin is otherwise unchanged.
ZONE_LIST_W = 420


def zone_playlist(skin, bx, by, bw, bh, common):
    x = bx + bw - ZONE_LIST_W
    skin.element("list", "lh_playlist", None, posx=x, posy=by, width=ZONE_LIST_W,
                 height=bh, upx=x, upy=by, fontcolorloaded="#6FCF5A",
                 maincursorfontcolor="#FFFFFF", nextcursorfontcolor="#FFD23F",
                 headerfillcolor=PANEL, headerbordercolor=FRAME, **common)


def build():
    pic = Picture(WIDTH, HEIGHT, BACK)
    skin = Skin()

    # Title bar: the program's name and clock on the left, window and program buttons on the right.
    pic.fill(0, 0, WIDTH, 28, TOPBAR)
    pic.fill(0, 28, WIDTH, 1, FRAME)
    pic.word(10, 8, "HALVORSMERE", "#E6E6E6")
    skin.comment("title bar")
    label(skin, "time", 156, 6, 80, 16, colour=DIM, back=TOPBAR)
    pic.fill(POS_CURSOR[0], POS_CURSOR[1], 3, 18, "#FFFFFF")
    x = WIDTH - 6
    for action, w in reversed((("learn", 60), ("cfg", 70), ("reload_skin", 62), ("minimize", 74),
                               ("maximize", 86), ("close", 56))):
        x -= w
        # Learn stays on while the user picks controls and presses their keys.
        button(skin, action, x, 4, w, 20, switch=action == "learn")
        x -= 4

    for deck, (x0, y0) in enumerate(DECK_ORIGINS):
        deck_area(skin, pic, deck, x0, y0)
    mixer_area(skin, pic)

    skin.comment("tabs, search and lists")
    tx, ty = 6, TAB_ROW_Y
    for action, w in (("playlist_sel", 76), ("fx_samples_sel", 84), ("fx_mic_sel", 70),
                      ("fx_master_sel", 84)):
        button(skin, action, tx, ty, w, 20, switch=action != "playlist_sel")
        tx += w + 4
    tx += 16
    sx, sy, sw, sh = tx, ty, 260, 20
    pic.well(sx, sy, sw, sh)
    skin.element("editarea", "et_search", None, posx=sx, posy=sy, width=sw, height=sh,
                 fontcolor=TEXT, backcolor=WELL, fontsize=2, fontalign="left")
    tx += sw + 4
    for action, w in (("search_stop", 86), ("ss_preview", 80), ("add", 70), ("fx_mic_add", 90),
                      ("fx_master_add", 106)):
        button(skin, action, tx, ty, w, 20, switch=action == "ss_preview")
        tx += w + 4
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
    zone_playlist(skin, bx, by, bw, bh, common)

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
