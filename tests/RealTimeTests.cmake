# Tests whose device threads play against the wall clock run alone, so other
# tests loading the machine cannot starve them.
set_tests_properties(
  AutoMixRealRunTest.ThreeAnalysedTracksPlayThroughWithCrossfades
  DirectSoundOutputTest.PlaysOnTheVirtualDevice
  MainRoadTest.ADroppedSongPlaysThroughTheDeviceNamedAndRemembered
  RouterEndToEnd.DeckThroughMixerAndRouterToTheVirtualDevice
  SoundDevice.VirtualDevicePlaysTheLoopByTheClockAndCapturesIt
  SoundSourceStress.LoaderRenderReadersAndJumpsRunTogether
  PROPERTIES RUN_SERIAL TRUE)

# Tests that move the pointer of the shared display run alone too: another
# test's window, opened over the same place, would take their clicks.
set_tests_properties(
  DefaultSkinMouseTest.MixerControlsReachTheMixer
  DefaultSkinMouseTest.RecordButtonWritesTheMixToAFile
  DefaultSkinMouseTest.DeckControlsDriveTheDecks
  DefaultSkinMouseTest.KeyLockAndKeyShift
  DefaultSkinMouseTest.SongEndAndLoadNextOntoAPlayingDeck
  DefaultSkinMouseTest.EveryPlacedControlIsInsideTheSkinAndApart
  DefaultSkinMouseTest.TabsAndTitleBar
  DefaultSkinMouseTest.SearchAddReloadAndClose
  DefaultSkinMouseTest.LearnButtonTeachesAKeyToAControl
  DefaultSkinMouseTest.TwoPlayingDecks
  PROPERTIES RUN_SERIAL TRUE)

# Tests that read a window's pixels back from the shared display run alone:
# another started program's output window, opened over the same place,
# would be what they read.
set_tests_properties(
  KaraokeSingersProgramTest.DroppedTracksShowOnTheOutputAndTheNextPlaysOnDeckA
  OverlayPagesProgramTest.APageClipAndItsTextShowOnTheOutputWindow
  OverlayPagesDirect3DProgramTest.APagePictureShowsWhereThePagePlacesIt
  VideoEffectsProgramTest.AVideoOnDeckAShowsOnTheOutputAndThePreviewAndItsEffectChangesBoth
  VideoDirect3DProgramTest.APausedPictureStaysThroughDeviceResets
  PROPERTIES RUN_SERIAL TRUE)
