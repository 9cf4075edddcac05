#!/usr/bin/env python3
"""Writes languages/english.xml, the English texts of the user interface.

Usage: scripts/gen-english-language.py [output file]

The texts live in this script; the names they belong to come from the skin
vocabulary in src/skin/vocabulary/SkinActionTables.cpp. The script stops with an error
when a named text id or skin action has no English text, or when a text is
given for a name the vocabulary does not hold.
"""

import os
import re
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "src", "skin", "vocabulary", "SkinActionTables.cpp")
# The notices about the user's files keep their names and English texts in
# the common layer's own table; they are copied from there.
NOTICES = os.path.join(ROOT, "src", "common", "FileNoticeTexts.cpp")
TARGET_VERSION = 700

TEXTS = {
    "txt_ok": "OK",
    "txt_cancel": "Cancel",
    "txt_yes": "Yes",
    "txt_no": "No",
    "txt_seconds": "seconds",
    "txt_miliseconds": "milliseconds",
    "txt_update": "Update",
    "txt_load": "Load",
    "txt_save": "Save",
    "txt_saveas": "Save as",
    "txt_retry": "Retry",
    "txt_space": "Space",
    "txt_backspace": "Backspace",
    "txt_tag_no": "No.",
    "txt_tag_title": "Title",
    "txt_tag_artist": "Artist",
    "txt_tag_bpm": "BPM",
    "txt_tag_time": "Time",
    "txt_tag_genre": "Genre",
    "txt_tag_key": "Key",
    "txt_tag_comment": "Comment",
    "txt_tag_album": "Album",
    "txt_tag_track": "Track",
    "txt_tag_year": "Year",
    "txt_tag_filename": "Filename",
    "txt_appdatafolderpermission": "The data folder cannot be written. Please check its permissions.",
    "txt_screenres_low": "The screen is too small. At least 900 x 600 pixels are needed.",
    "txt_itunes_not_installed": "No iTunes library was found.",
    "txt_file_not_loaded": "File not loaded",
    "txt_not_enough_free_memory": "There is not enough free memory.",
    "txt_cant_save_database": "The database cannot be saved",
    "txt_hardware_controller_not_present": "The controller is not connected.",
    "txt_tag_saving_error": "The tags could not be saved.",
    "txt_file_too_big": "The file is too big to be loaded.",
    "txt_app_already_started": "The program is already running.",
    "txt_not_enough_disk_space_rec": "The recording was stopped: there is not enough disk space.",
    "txt_confirm_clear": "Clear list",
    "txt_confirm_clear_list": "Remove all songs from the list?",
    "txt_confirm_clear_list_searching": "The list is filtered by a search. Remove all songs from the whole list?",
    "txt_confirm_remove_items": "Remove the selected songs from the list?",
    "txt_confirm_remove": "Remove songs",
    "txt_confirm_save_searching": "The list is filtered by a search. Save it anyway?",
    "txt_confirm_save": "Save list",
    "txt_confirm_exit": "Do you really want to quit?",
    "txt_confirm_delete_list": "Delete this playlist?",
    "txt_confirm_analyze_all": "Analyze every song of the list? This can take a long time.",
    "txt_confirm_load_deck": "This deck is playing. Load the new song anyway?",
    "txt_confirm_unload_deck": "This deck is playing. Unload it anyway?",
    "txt_confirm_screen_resolution_change": "The screen resolution will be changed to fit the skin. Continue?",
    "txt_about": "About",
    "txt_preferences": "Preferences",
    "txt_load_list_title": "Load a list",
    "txt_saveas_list_title": "Save the list as",
    "txt_addfile_title": "Add files",
    "txt_addfolder_title": "Choose a folder to add",
    "txt_addsongs_title": "Add songs",
    "txt_add_dialog_msg1": "Your song list is empty. ",
    "txt_add_dialog_msg2": "Add songs to the list. ",
    "txt_add_dialog_msg2linux": "Add songs to the list. ",
    "txt_add_dialog_msg3": "Choose single files, a whole folder, your iTunes library or a playlist.",
    "txt_search_song_msg": "Search...",
    "txt_saverec_title": "Save the recording as",
    "txt_loading1": "Loading...",
    "txt_loading2": "Please wait...",
    "txt_loading_progress_ram": "Loading into memory %d%%",
    "txt_loading_progress_disk": "Reading %d%%",
    "txt_analyzing": "Analyzing",
    "txt_load_sample_title": "Load a sample",
    "txt_all_supported_files": "All supported files",
    "txt_no_audio": "No sound device",
    "txt_no_midi": "No MIDI device",
    "txt_choose_effect": "Choose an effect",
    "txt_sorting_blocked": "Sorting is locked for this list.",
    "txt_menu_prelistensong": "Pre-listen",
    "txt_menu_setasnext": "Play next",
    "txt_menu_loaddeck": "Load to deck",
    "txt_menu_addtolist": "Add to the list...",
    "txt_menu_clearlist": "Clear the list",
    "txt_menu_lockcolumnsorting": "Lock sorting",
    "txt_menu_lockcolumnsize": "Lock column widths",
    "txt_menu_newplaylistfromfolder": "New playlist from this folder",
    "txt_menu_removefromdatabase": "Remove from the database",
    "txt_menu_addtodatabase": "Add to the database",
    "txt_menu_newplaylist": "New playlist",
    "txt_menu_addfilefoldersitunes": "Add files, folders or the iTunes library...",
    "txt_menu_deleteplaylist": "Delete playlist",
    "txt_menu_renameplaylist": "Rename playlist",
    "txt_menu_exportplaylist": "Export playlist...",
    "txt_menu_addtofavorites": "Add to favorites",
    "txt_menu_removefromfavorites": "Remove from favorites",
    "txt_folderaddtodb": "The folder was added to the database.",
    "txt_anewplaylistwascreatedfromfolder": "A new playlist was made from the folder.",
    "txt_list_name": "Name of the playlist:",
    "txt_enter_new_playlist_name": "New playlist",
    "txt_newplaylist_default_name": "Playlist ",
    "txt_edit_list_name": "New name of the playlist:",
    "txt_desktop": "Desktop",
    "txt_mydocuments": "Documents",
    "txt_homefolder": "Home",
    "txt_globalbrowser": "Library",
    "txt_browser": "Browser",
    "txt_database": "Database",
    "txt_lists": "Lists",
    "txt_explorer": "Folders",
    "txt_history": "History",
    "txt_automixplaylist": "Automix",
    "txt_favorites": "Favorites",
    "txt_menu_loadsample": "Load sample",
    "txt_menu_loopbeats": "Loop length in beats",
    "txt_menu_analyze": "Analyze",
    "txt_menu_analyze_all": "Analyze all",
    "txt_menu_removedeadfiles": "Remove missing files",
    "txt_menu_physicalremove": "Delete files from the disk",
    "txt_confirm_physicalremove": "Delete the selected files from the disk? This cannot be undone.",
    "txt_deadfiles_removed": "%d missing files were removed from the list.",
    "txt_menu_editfileinfo": "Edit file info...",
    "txt_menu_setcuepoint": "Set cue point",
    "txt_taginfo": "Tag info",
    "txt_add_files": "Add files",
    "txt_add_folder": "Add folder",
    "txt_import_itunes": "Import iTunes Library",
    "txt_import_list": "Add Playlist",
    "txt_auto_sync": "Auto sync",
    "txt_sampler_select": "Length",
    "txt_load_sample": "Load",
    "txt_drag_file_here_to_load": "Drop a file here to load it",
    "txt_time_elapsed": "Elapsed",
    "txt_time_left": "Remain",
    "txt_soft": "Soft",
    "txt_normal": "Normal",
    "txt_hard": "Hard",
    "txt_both": "Both",
    "txt_never": "Never",
    "txt_please_set_bpm_first": "Please set the BPM of the sample first.",
    "txt_please_enable_hq_time_pitch": "Key changes sound best with high-quality time stretching. You can switch it on in the preferences.",
    "txt_scan_external_plugins": "Scan for VST plug-ins",
    "txt_scan_external_plugins_warn_crash": "Every plug-in found will be loaded. A faulty plug-in can stop the program. Continue?",
    "txt_scan_external_plugins_found": "%d plug-ins were found.",
    "txt_continue_question": "Continue?",
    "txt_video": "Video",
    "txt_karaoke": "Karaoke",
    "txt_send_loop_to": "Send loop to...",
    "txt_cfg_preferences": "Preferences",
    "txt_cfg_general": "General",
    "txt_cfg_audio": "Audio",
    "txt_cfg_midi": "MIDI",
    "txt_cfg_audio_midi": "Audio and MIDI",
    "txt_cfg_reset_deck": "Reset the deck when a song is loaded",
    "txt_cfg_beat_automix": "Match the beats in automix",
    "txt_cfg_jw_scratch_mode": "Jog wheel scratches",
    "txt_cfg_use_hq_timepitch": "High-quality time stretching",
    "txt_cfg_show_hints": "Show hints",
    "txt_cfg_slow_reset": "Reset the pitch slowly",
    "txt_cfg_use_jw_pitch": "Jog wheel bends the pitch",
    "txt_cfg_allow_automix_current_list": "Automix may play the current list",
    "txt_cfg_automix_fadetime": "Automix fade time",
    "txt_cfg_select_skin": "Skin",
    "txt_cfg_select_midiin": "MIDI input",
    "txt_cfg_select_midiout": "MIDI output",
    "txt_cfg_select_audio": "Sound device",
    "txt_cfg_latency": "Latency",
    "txt_cfg_asio_cp": "ASIO control panel",
    "txt_cfg_output_mode": "Output mode",
    "txt_cfg_om_normal": "Normal",
    "txt_cfg_om_split": "Split: master left, headphones right",
    "txt_cfg_om_multi": "Multi-channel",
    "txt_cfg_om_reverse": "Split: headphones left, master right",
    "txt_cfg_remember_song_eq": "Remember the equalizer of each song",
    "txt_cfg_select_timecode_type": "Timecode type",
    "txt_cfg_disable_autocueing": "No automatic cueing",
    "txt_cfg_monitor_using_info": "To hear the headphones mix, choose a split or multi-channel output or a second sound device.",
    "txt_cfg_sel_additional_device": "Second sound device (headphones)",
    "txt_cfg_samples": "Samples",
    "txt_cfg_adv_samples_options": "Sample options",
    "txt_cfg_adv_samples_volume": "Sample volume",
    "txt_cfg_adv_samples_pitch": "Sample pitch",
    "txt_cfg_adv_samples_idle_time": "Sample idle time",
    "txt_cfg_use_external_mixer": "Use an external mixer",
    "txt_cfg_disable_cf_when_in_external_mixer_mode": "No crossfader with an external mixer",
    "txt_cfg_use_perceptual_auto_gain": "Automatic gain by loudness",
    "txt_cfg_enable_video_mixing_window": "Video mixing window",
    "txt_cfg_remember_history": "Keep the history",
    "txt_cfg_use_opengl": "Use OpenGL",
    "txt_cfg_use_hq_video": "High-quality video",
    "txt_cfg_cf_curve": "Crossfader curve",
    "txt_cfg_warning_change_needs_restart": "This change takes effect when the program is started again.",
    "txt_cfg_pitch_tempo_range": "Pitch range",
    "txt_cfg_cutoff_filter_mode": "Cutoff filter mode",
    "txt_cfg_load_songs_in_ram": "Load whole songs into memory",
    "txt_bpm_value": "BPM",
    "txt_bpm_tap_beat": "Tap",
    "txt_bpm_manual_input": "Manual input",
    "txt_bpm_automatic": "Automatic",
    "txt_sd_name": "Skin designer",
    "txt_sd_cant_load_bmp": "The picture cannot be loaded.",
    "txt_sd_confirm_quit_title": "Quit",
    "txt_sd_confirm_quit_normal": "Quit now?",
    "txt_sd_confirm_quit_save": "Save the changes before quitting?",
    "txt_sd_menu_file": "File",
    "txt_sd_menu_about": "About",
    "txt_sd_menu_exit": "Exit",
}
MONTHS = ["January", "February", "March", "April", "May", "June", "July",
          "August", "September", "October", "November", "December"]
for number, month in enumerate(MONTHS, 1):
    TEXTS["txt_month%d" % number] = month

# Skin actions: (label, hint). A label action's label is the text it shows;
# a button's label is its caption; other controls show their hint.
ACTIONS = {
    "button_template": ("Button", "Button"),
    "minimize": ("Minimize", "Minimize the window"),
    "maximize": ("Full screen", "Switch full screen on or off"),
    "close": ("Close", "Quit the program"),
    "minimize2": ("Minimize", "Minimize the window"),
    "maximize2": ("Full screen", "Switch full screen on or off"),
    "close2": ("Close", "Quit the program"),
    "insert": ("Insert", "Insert the selected songs into the list"),
    "insert_all": ("Insert all", "Insert all songs into the list"),
    "list_new": ("New", "Make a new playlist"),
    "list_delete": ("Delete", "Delete the playlist"),
    "list_edit": ("Rename", "Rename the playlist"),
    "list_export": ("Export", "Export the playlist to a file"),
    "list_load": ("Load", "Load a list from a file"),
    "list_saveas": ("Save as", "Save the list to a file"),
    "recording": ("Rec", "Record the mix to a file"),
    "add": ("Add", "Add files to the list"),
    "add_dir": ("Add folder", "Add a whole folder to the list"),
    "remove": ("Remove", "Remove the selected songs from the list"),
    "clear": ("Clear", "Remove all songs from the list"),
    "autodj_next": ("Next", "Mix to the next song now"),
    "autodj_to_left": ("To A", "Automix: play the next song on deck A"),
    "autodj_to_right": ("To B", "Automix: play the next song on deck B"),
    "ss_preview": ("Pre-listen", "Pre-listen to the selected song in the headphones"),
    "search_stop": ("Stop search", "Clear the search and show the whole list"),
    "random": ("Random", "Pick a random song"),
    "shuffle": ("Shuffle", "Shuffle the list"),
    "autodj": ("Automix", "Switch automix on or off"),
    "drag_up": ("Up", "Move the selected songs up"),
    "drag_down": ("Down", "Move the selected songs down"),
    "drag_top": ("Top", "Move the selected songs to the top"),
    "drag_bottom": ("Bottom", "Move the selected songs to the bottom"),
    "autodj_more": ("Longer", "Make the automix fade longer"),
    "autodj_less": ("Shorter", "Make the automix fade shorter"),
    "list_color_clear": ("No colour", "Take the colour off the selected songs"),
    "list_filter_all": ("All", "Show all songs"),
    "list_filter_audio": ("Audio", "Show only audio files"),
    "list_filter_video": ("Video", "Show only videos"),
    "list_filter_karaoke": ("Karaoke", "Show only karaoke songs"),
    "list_tag_edit": ("Tags", "Edit the tags of the selected song"),
    "karaoke_singers": ("Singers", "Show the list of karaoke singers"),
    "show_info_window": ("Info", "Show the information window"),
    "show_hints": ("Hints", "Show or hide these hints"),
    "lock_crossfaders": ("Lock", "Move the audio and video crossfaders together"),
    "learn": ("Learn", "Learn mode: link a key or MIDI control to a skin control"),
    "fx_sel": ("FX", "Show the effects of this deck"),
    "playlist_sel": ("Select", "Select the list shown in the browser"),
    "fx_add": ("Add FX", "Add an effect to this deck"),
    "about": ("About", "About this program"),
    "about2": ("About", "About this program"),
    "cfg": ("Settings", "Open the preferences"),
    "cfg2": ("Settings", "Open the preferences"),
    "deck_sync": ("Sync", "Match the tempo and beat to the other deck"),
    "deck_match": ("Match", "Match the tempo to the other deck"),
    "deck_sync_to_a": ("Sync A", "Match the tempo to deck A"),
    "deck_sync_to_b": ("Sync B", "Match the tempo to deck B"),
    "deck_monitor": ("Cue", "Hear this deck in the headphones"),
    "deck_boost": ("Boost", "Raise the level of this deck"),
    "deck_mute": ("Mute", "Mute this deck"),
    "limiter": ("Limiter", "Switch the master limiter on or off"),
    "enable_video": ("Video", "Switch video mixing on or off"),
    "enable_karaoke": ("Karaoke", "Switch karaoke on or off"),
    "reload_skin": ("Reload", "Load the skin again"),
    "phones_split": ("Split", "Split the headphones: cue on one side, master on the other"),
    "talkover": ("Talk over", "Lower the music while the microphone is on"),
    "onair": ("On air", "Switch the microphone on or off"),
    "sync_lock": ("Sync lock", "Keep the decks in sync"),
    "fx_master_add": ("Add FX", "Add an effect to the master"),
    "fx_master_sel": ("Master FX", "Show the effects of the master"),
    "fx_samples_sel": ("Sampler FX", "Show the effects of the sampler"),
    "deck_in_master": ("Master", "Send this deck to the master"),
    "deck_edit_bpm": ("BPM", "Set the BPM of the song"),
    "deck_back_to_top": ("Start", "Go back to the start of the song"),
    "deck_setcue": ("Set cue", "Set the cue point here"),
    "deck_cue": ("Cue", "Go to the cue point; hold to play from it"),
    "deck_play_pause": ("Play", "Play or pause"),
    "deck_cue_play": ("Cue play", "Play from the cue point"),
    "deck_bend_down": ("-", "Slow down while pressed"),
    "deck_bend_up": ("+", "Speed up while pressed"),
    "deck_unload": ("Eject", "Unload the song"),
    "deck_rev": ("<<", "Rewind while pressed"),
    "deck_fwd": (">>", "Fast forward while pressed"),
    "deck_reset_pitch": ("Reset", "Set the pitch back to 0"),
    "deck_load": ("Load", "Load the next song of the list"),
    "deck_loop_in_end": ("In", "Start a loop here, or end it"),
    "deck_loop_out": ("Out", "End the loop here"),
    "deck_loop_reloop": ("Reloop", "Play the last loop again"),
    "deck_loop_out_or_reloop": ("Exit/Reloop", "Leave the loop, or play the last loop again"),
    "deck_loop_prev": ("Loop <", "Move the loop back"),
    "deck_loop_next": ("Loop >", "Move the loop forward"),
    "deck_loop_less": ("/2", "Halve the loop"),
    "deck_loop_more": ("x2", "Double the loop"),
    "deck_loop_sixteenth": ("1/16", "Loop 1/16 beat"),
    "deck_loop_eighth": ("1/8", "Loop 1/8 beat"),
    "deck_loop_quarter": ("1/4", "Loop 1/4 beat"),
    "deck_loop_half": ("1/2", "Loop 1/2 beat"),
    "deck_loop_1": ("1", "Loop 1 beat"),
    "deck_slow_bpm": ("Half BPM", "The song's tempo is half the BPM shown"),
    "deck_loop_song": ("Loop song", "Play the song again when it ends"),
    "deck_reverse": ("Reverse", "Play backwards"),
    "deck_brake": ("Brake", "Stop slowly, like a turntable"),
    "deck_kill_low": ("Kill", "Cut the bass"),
    "deck_kill_mid": ("Kill", "Cut the mid range"),
    "deck_kill_high": ("Kill", "Cut the treble"),
    "deck_search_left": ("<", "Search backwards while pressed"),
    "deck_search_right": (">", "Search forwards while pressed"),
    "deck_scratch": ("Scratch", "Scratch mode for the jog wheel"),
    "deck_skip_beat_prev": ("-1 beat", "Jump back one beat"),
    "deck_skip_beat": ("+1 beat", "Jump forward one beat"),
    "deck_skip_bar_prev": ("-1 bar", "Jump back one bar"),
    "deck_skip_bar": ("+1 bar", "Jump forward one bar"),
    "deck_key_lock": ("Key lock", "Keep the key when the tempo changes"),
    "deck_analogin": ("Line in", "Play the line input through this deck"),
    "deck_timecodein": ("Timecode", "Control this deck with a timecode record"),
    "deck_timecode_relative": ("Relative", "Timecode: follow the speed only, not the position"),
    "deck_fx_pan": ("Pan", "Switch the auto-pan effect on or off"),
    "deck_fx_flanger": ("Flanger", "Switch the flanger on or off"),
    "deck_fx_phaser": ("Phaser", "Switch the phaser on or off"),
    "deck_fx_reverb": ("Reverb", "Switch the reverb on or off"),
    "deck_fx_echo": ("Echo", "Switch the echo on or off"),
    "deck_fx_delay": ("Delay", "Switch the delay on or off"),
    "deck_fx_beatwaw": ("Wah", "Switch the beat wah on or off"),
    "deck_cue_in": ("Cue in", "Go to the cue-in point; right click sets it"),
    "deck_cue_out": ("Cue out", "Go to the cue-out point; right click sets it"),
    "deck_cuepos_clear": ("Clear", "Clear the cue points of the song"),
    "fx_mic_sel": ("Mic FX", "Show the effects of the microphone"),
    "fx_mic_add": ("Add FX", "Add an effect to the microphone"),
    "mic_kill_low": ("Kill", "Cut the bass of the microphone"),
    "mic_kill_mid": ("Kill", "Cut the mid range of the microphone"),
    "mic_kill_high": ("Kill", "Cut the treble of the microphone"),
    "deck_key_up": ("Key +", "Raise the key by a step"),
    "deck_key_down": ("Key -", "Lower the key by a step"),
    "special_dialog_ok": ("OK", "OK"),
    "special_dialog_cancel": ("Cancel", "Cancel"),
    "special_dialog_message": ("Message", "Message"),
    "special_dialog_input": ("Text", "Type the text here"),
    "deck_playlive": ("Play", "Play or pause; shows the play position"),
    "flow": ("Covers", "Browse the songs by their covers"),
    "webbrowser": ("Web", "Web browser"),
    "deck_wheel": ("Jog", "Turn to nudge the song, or to scratch in scratch mode"),
    "video_preview": ("Video", "Preview of the video output"),
    "deck_beatpos": ("Beats", "Position of the beat in the bar"),
    "wf_deck": ("Waveform", "Waveform of the song"),
    "slider_template": ("Slider", "Slider"),
    "preview": ("Pre-listen", "Position of the song being pre-listened to"),
    "master_gain": ("Master", "Master volume"),
    "monitor_gain": ("Headphones", "Headphones volume"),
    "monitor_gain2": ("Headphones 2", "Volume of the second headphones output"),
    "master_balance": ("Balance", "Master balance"),
    "cf_curve": ("Curve", "Crossfader curve"),
    "deck_jw": ("Jog", "Drag to nudge the song"),
    "crossfader": ("Crossfader", "Crossfader"),
    "cue_pfl_mix": ("Cue mix", "Which decks you hear in the headphones"),
    "cue_pgm_mix": ("Cue/Master", "Mix of cue and master in the headphones"),
    "deck_volume": ("Volume", "Volume of this deck"),
    "cf_audio": ("Audio", "Audio crossfader"),
    "cf_video": ("Video", "Video crossfader"),
    "cf_video_alt": ("Video", "Video crossfader"),
    "mic_eq_low": ("Low", "Bass of the microphone"),
    "mic_eq_mid": ("Mid", "Mid range of the microphone"),
    "mic_eq_high": ("High", "Treble of the microphone"),
    "mic_gain": ("Gain", "Gain of the microphone"),
    "deck_pitch": ("Pitch", "Tempo of this deck"),
    "deck_pitch_key": ("Key", "Key of this deck"),
    "deck_pos": ("Position", "Song position: click to jump"),
    "deck_eq_low": ("Low", "Bass"),
    "deck_eq_mid": ("Mid", "Mid range"),
    "deck_eq_high": ("High", "Treble"),
    "deck_cutoff_filter": ("Filter", "Cutoff filter"),
    "deck_gain": ("Gain", "Gain of this deck"),
    "textarea_template": ("Text", "Text"),
    "time": ("Time", "Time of day"),
    "auto_dj_time": ("Fade", "Automix fade time"),
    "record_time": ("Rec time", "Length of the recording"),
    "status_background_processing": ("Status", "Songs being analyzed"),
    "deck_bpm": ("BPM", "Tempo in beats per minute; click to set it"),
    "deck_pitch_tempo": ("Pitch", "Pitch in percent; click to reset it"),
    "deck_pitch_key_label": ("Key", "Key of the song and the key shift"),
    "deck_elapsed": ("Elapsed", "Time played; click to show the time left"),
    "deck_remained": ("Remain", "Time left; click to show the time played"),
    "deck_songname": ("Song", "Song loaded on this deck"),
    "deck_artistname": ("Artist", "Artist of the song"),
    "deck_titlename": ("Title", "Title of the song"),
    "deck_cutoff": ("Filter", "Cutoff filter setting"),
    "deck_eq_low_val": ("Low", "Bass setting"),
    "deck_eq_mid_val": ("Mid", "Mid range setting"),
    "deck_eq_high_val": ("High", "Treble setting"),
    "deck_gain_val": ("Gain", "Gain setting"),
    "mic_eq_low_val": ("Low", "Bass of the microphone"),
    "mic_eq_mid_val": ("Mid", "Mid range of the microphone"),
    "mic_eq_high_val": ("High", "Treble of the microphone"),
    "mic_gain_val": ("Gain", "Gain of the microphone"),
    "master_gain_val": ("Master", "Master volume"),
    "monitor_gain_val": ("Headphones", "Headphones volume"),
    "cf_curve_val": ("Curve", "Crossfader curve"),
    "pfl_mix_val": ("Cue mix", "Decks heard in the headphones"),
    "label_loop": ("Loop", "Loop"),
    "label_sync": ("Sync", "Sync"),
    "label_pitch": ("Pitch", "Pitch"),
    "label_filter": ("Filter", "Filter"),
    "label_cue_points": ("Cue points", "Cue points"),
    "label_eqlow": ("Low", "Low"),
    "label_eqmid": ("Mid", "Mid"),
    "label_eqhigh": ("High", "High"),
    "label_gain": ("Gain", "Gain"),
    "label_pitchbend": ("Bend", "Pitch bend"),
    "label_eqlow2": ("Low", "Low"),
    "label_eqmid2": ("Mid", "Mid"),
    "label_eqhigh2": ("High", "High"),
    "label_sampler": ("Sampler", "Sampler"),
    "label_cfg": ("Settings", "Settings"),
    "label_learn": ("Learn", "Learn"),
    "label_rec": ("Rec", "Recording"),
    "label_effects": ("Effects", "Effects"),
    "label_keylock": ("Key lock", "Key lock"),
    "label_skipbeat": ("Skip", "Skip beats"),
    "label_editbpm": ("BPM", "BPM"),
    "label_analogin": ("Line in", "Line in"),
    "label_reverse": ("Reverse", "Reverse"),
    "label_brake": ("Brake", "Brake"),
    "label_preview": ("Pre-listen", "Pre-listen"),
    "label_random": ("Random", "Random"),
    "label_automix": ("Automix", "Automix"),
    "label_volume_a": ("Volume", "Volume"),
    "label_eqlow_mic": ("Low", "Low"),
    "label_eqmid_mic": ("Mid", "Mid"),
    "label_eqhigh_mic": ("High", "High"),
    "label_gain_mic": ("Gain", "Gain"),
    "label_gain_master": ("Master", "Master"),
    "label_gain_monitor": ("Headphones", "Headphones"),
    "label_cf_curve": ("Curve", "Crossfader curve"),
    "label_pfl_mix": ("Cue mix", "Cue mix"),
    "label_deck": ("Deck %c", "Deck"),
    "label_microphone": ("Microphone", "Microphone"),
    "label_master_monitor": ("Master / Headphones", "Master and headphones"),
    "label_equalizer": ("Equalizer", "Equalizer"),
    "label_cuepoints": ("Cue points", "Cue points"),
    "label_autopan": ("Pan", "Auto-pan"),
    "label_flanger": ("Flanger", "Flanger"),
    "label_phaser": ("Phaser", "Phaser"),
    "label_reverb": ("Reverb", "Reverb"),
    "label_echo": ("Echo", "Echo"),
    "label_delay": ("Delay", "Delay"),
    "label_beatwaw": ("Wah", "Beat wah"),
    "vm_deck": ("Level", "Level of this deck"),
    "vm_deckl": ("L", "Left level of this deck"),
    "vm_deckr": ("R", "Right level of this deck"),
    "vm_microphone": ("Mic", "Microphone level"),
    "vm_masterl": ("L", "Master level, left"),
    "vm_masterr": ("R", "Master level, right"),
    "vm_cpu": ("CPU", "Processor load"),
    "vm_cpu2": ("CPU", "Processor load"),
    "dropdown_time": ("Time", "Choose what the time display shows"),
    "dropdown_send_loop_to": ("Send loop", "Send the loop to a sampler pad"),
    "dropdown_video_fx": ("Video FX", "Video effect of this deck"),
    "dropdown_video_transition": ("Transition", "Video transition"),
    "dropdown_audio_fx_x": ("X effect", "Effect on the pad's horizontal axis"),
    "dropdown_audio_fx_y": ("Y effect", "Effect on the pad's vertical axis"),
    "img_album_art": ("Cover", "Cover of the song"),
    "dz_deck": ("Drop", "Drop a song here to load it"),
    "sd_deck": ("Wave", "Waveform: drag to move the song, use the boxes to zoom"),
    "sd_deck_alt": ("Wave", "Waveform: drag to move the song"),
    "deck_progress": ("Progress", "Play position"),
    "pad_deck_fx": ("FX pad", "Drag on the pad to apply two effects"),
    "et_search": ("Search", "Type to search the list"),
    "tb_config": ("Settings", "Settings"),
    "tb_tab_in_tab": ("Tabs", "Tabs"),
    "playlist": ("Playlist", "Songs of the list; double click loads a song"),
    "lh_playlist": ("Playlist", "Songs of the second list"),
    "browser": ("Browser", "Lists, folders and favorites"),
}

COLOURS = ["red", "orange", "yellow", "green", "blue", "purple", "grey"]
for n, colour in enumerate(COLOURS, 1):
    ACTIONS["list_color_%d" % n] = (colour.capitalize(), "Mark the selected songs %s" % colour)

for beats in (2, 4, 8, 16, 32):
    ACTIONS["deck_loop_%d" % beats] = (str(beats), "Loop %d beats" % beats)

for n in range(1, 6):
    ACTIONS["deck_loop%d" % n] = ("Loop %d" % n,
                                  "Play saved loop %d; right click saves the loop" % n)

for n in range(1, 11):
    ACTIONS["deck_cuepos_%d" % n] = (str(n), "Go to cue point %d" % n)
    ACTIONS["deck_setcuepos_%d" % n] = ("Set %d" % n, "Set cue point %d here" % n)

for n in range(1, 5):
    ACTIONS["deck_fx_edit%d" % n] = ("Edit", "Show the settings of effect slot %d" % n)
    ACTIONS["deck_fx_load%d" % n] = ("FX %d" % n, "Choose the effect of slot %d" % n)
    ACTIONS["deck_fx_on%d" % n] = ("On", "Switch effect slot %d on or off" % n)
    ACTIONS["deck_fx_name%d" % n] = ("FX %d" % n, "Effect in slot %d" % n)

EFFECTS = {"pan": "auto-pan", "flanger": "flanger", "phaser": "phaser", "reverb": "reverb",
           "echo": "echo", "delay": "delay", "beatwaw": "beat wah"}
for key, effect in EFFECTS.items():
    for suffix, label, what in (("drywet", "Mix", "Dry/wet mix"),
                                ("param1", "Param 1", "First setting"),
                                ("param2", "Param 2", "Second setting")):
        hint = "%s of the %s" % (what, effect)
        ACTIONS["deck_fx_%s_%s" % (key, suffix)] = (label, hint)
        ACTIONS["deck_fx_%s_%s_val" % (key, suffix)] = (label, hint)

for n in range(1, 9):
    ACTIONS["sampler%d_play" % n] = ("Play", "Play sample %d" % n)
    ACTIONS["sampler%d_loop" % n] = ("Loop", "Loop sample %d" % n)
    ACTIONS["sampler%d_load" % n] = ("Load", "Load a file into sample pad %d" % n)
    ACTIONS["sampler%d_rec" % n] = ("Rec", "Record into sample pad %d" % n)
    ACTIONS["sampler%d_pos" % n] = ("Position", "Position of sample %d" % n)
    ACTIONS["sampler%d_vol" % n] = ("Volume", "Volume of sample %d" % n)
    ACTIONS["sampler%d_name" % n] = ("Sample %d" % n, "Name of sample %d" % n)


def fail(message):
    sys.exit("gen-english-language: " + message)


def vocabulary():
    """The named actions (without the first and the end marker) and text ids."""
    source = open(TABLES, encoding="utf-8").read()
    actions = re.findall(r'^\s*\{"([a-z0-9_]*)", \d+, \d+, \d+\},', source, re.M)
    texts_block = source.split("g_textIdNames", 1)[1].split("};", 1)[0]
    texts = re.findall(r'^\s*"([a-z0-9_]*)",', texts_block, re.M)
    if len(actions) != 424 or len(texts) != 246:
        fail("unexpected table sizes %d and %d in %s" % (len(actions), len(texts), TABLES))
    named_actions = [a for a in actions[1:423] if a]
    named_texts = [t for t in texts[1:] if t]
    return named_actions, named_texts


def notices():
    """(name, English text) of every file notice text, in table order."""
    source = open(NOTICES, encoding="utf-8").read()
    found = []
    for name, literals in re.findall(r'\{"(txt_[a-z0-9_]+)",\s*((?:"[^"\\]*"\s*)+)\}', source):
        found.append((name, "".join(re.findall(r'"([^"\\]*)"', literals))))
    if not found:
        fail("no notice texts found in " + NOTICES)
    return found


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "languages", "english.xml")
    actions, texts = vocabulary()
    missing = [t for t in texts if t not in TEXTS] + [a for a in actions if a not in ACTIONS]
    unknown = sorted(set(TEXTS) - set(texts)) + sorted(set(ACTIONS) - set(actions))
    if missing:
        fail("no English text for: " + ", ".join(missing))
    if unknown:
        fail("texts for names outside the vocabulary: " + ", ".join(unknown))
    notice_texts = notices()
    clashes = [name for name, _ in notice_texts if name in texts]
    if clashes:
        fail("notice texts named like text ids: " + ", ".join(clashes))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- English texts of the user interface, written by scripts/gen-english-language.py -->",
             '<languagestrings language="english" locale="English" targetversion="%d">' % TARGET_VERSION]
    for name in texts:
        lines.append("\t<string action=%s value=%s />" % (quoteattr(name), quoteattr(TEXTS[name])))
    for name, english in notice_texts:
        lines.append("\t<string action=%s value=%s />" % (quoteattr(name), quoteattr(english)))
    for name in actions:
        label, hint = ACTIONS[name]
        lines.append("\t<label action=%s value=%s />" % (quoteattr(name), quoteattr(label)))
        lines.append("\t<hint action=%s value=%s />" % (quoteattr(name), quoteattr(hint)))
    lines.append("</languagestrings>")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
