# Tests whose device threads (or a script's time budget) play against the
# wall clock run alone, so other tests loading the machine cannot starve them.
set_tests_properties(
  AutoMixRealRunTest.ThreeAnalysedTracksPlayThroughWithCrossfades
  DirectSoundOutputTest.PlaysOnTheVirtualDevice
  MainRoadTest.ADroppedSongPlaysThroughTheDeviceNamedAndRemembered
  RouterEndToEnd.DeckThroughMixerAndRouterToTheVirtualDevice
  ScriptLimitsProgramTest.ReEntryFromInitAndFromTheTickIsStoppedWithinTheBudgetEveryTime
  SoundDevice.VirtualDevicePlaysTheLoopByTheClockAndCapturesIt
  SoundSourceStress.LoaderRenderReadersAndJumpsRunTogether
  PROPERTIES RUN_SERIAL TRUE)

# Tests that move the pointer run on an X server of their own (the test
# program starts it): on the shared display another test's window, opened
# over the same place, would take their clicks.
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
  DefaultSkinMouseTest.ClipLightShowsAFullScaleOutput
  DefaultSkinMouseTest.CuePointsPageOfADeck
  DefaultSkinMouseTest.LoopsPageOfADeck
  DefaultSkinMouseTest.EffectsAndLineInputPagesOfADeck
  DefaultSkinMouseTest.ListAndAutomixPages
  DefaultSkinMouseTest.VideoPage
  DefaultSkinMouseTest.PitchFaderMovesATenthOfAPercentPerPixel
  DefaultSkinMouseTest.EveryActionIsPlacedButThoseLeftOutForAReason
  PROPERTIES ENVIRONMENT HM_TEST_OWN_DISPLAY=1)

# Tests that read a window's pixels back have an X server of their own too:
# on the shared display another started program's output window, opened
# over the same place, would be what they read.
set_tests_properties(
  KaraokeSingersProgramTest.DroppedTracksShowOnTheOutputAndTheNextPlaysOnDeckA
  OverlayPagesProgramTest.APageClipAndItsTextShowOnTheOutputWindow
  OverlayPagesDirect3DProgramTest.APagePictureShowsWhereThePagePlacesIt
  VideoEffectsProgramTest.AVideoOnDeckAShowsOnTheOutputAndThePreviewAndItsEffectChangesBoth
  VideoDirect3DProgramTest.APausedPictureStaysThroughDeviceResets
  PROPERTIES ENVIRONMENT HM_TEST_OWN_DISPLAY=1)

# The broken-beat tempo tables run the estimator on the test's own thread and
# start none; under ThreadSanitizer they would take a minute each for nothing
# (scripts/tsan leaves this label out).
set_tests_properties(
  BrokenBeatTempo.ReadAtTheTempoOrItsHalf
  BrokenBeatTempo.OtherBeatsKeepTheirTempo
  PROPERTIES LABELS starts-no-thread)
