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
