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
  VideoSourceProgramTest.AVideoOnDeckAShowsItsPicturesInStepWithTheDeck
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


# Tests that start no thread (signal processing, analysis, list and file
# work on the test's own thread) and take long under ThreadSanitizer, which
# can find no race in them: the threads check (scripts/tsan) leaves this label
# out. The test main refuses thread creation in them, so a test here that
# comes to start a thread fails in the normal run and must leave this list.
set_tests_properties(
  BeatMark.UnmarkTakesEachMarkOffItsRange
  BrokenBeatTempo.OtherBeatsKeepTheirTempo
  BrokenBeatTempo.ReadAtTheTempoOrItsHalf
  BrowserTree.AddsFindsAndRemovesWithIdsNeverReused
  CQVAbstractList.NewListCursorsAndClamping
  CQVAbstractList.RemoveKeepsTheCursorsOnTheirRows
  CQVAbstractList.SearchAcrossListsNeverShowsDeletedRows
  CQVAbstractList.ShuffleAndCopyFromKeepEveryRow
  CQVAbstractList.SongDatabaseFillsRowsAndTotals
  ChromaFilterbank.KernelValues
  CodecChain.ConvertsEveryLayoutToRequestedFloatFrames
  Codes/TimecodeTrellisRoundTripTest.EveryWordRoundTripsWithMetricZero/1
  Codes/TimecodeTrellisRoundTripTest.EveryWordRoundTripsWithMetricZero/2
  Codes/TimecodeTrellisRoundTripTest.EveryWordRoundTripsWithMetricZero/4
  EffectAmplitudes.LfoFrequency
  EffectAmplitudes.PhaseStaysPreciseOverLongPlay
  KeyCode.CompareOrder
  KeyDetector.DetectKeyFromWav
  KeyDetector.FeedFormsAgree
  KeyDetector.FindsGeneratedKeys
  KeyDetector.SecondHalfOfTheWindowDecides
  KeyProbabilityFilter.MinorTakesTheBestProfilePerVector
  KeyProgression.MinorProgressionThroughEachStage
  MusicalKey.InterningIdentity
  NRevReverb.EveryPresetStaysBoundedUnderFullScaleNoise
  NRevReverb.ImpulseDecaysSixtyDbInTheRoomSizeOfEveryPreset
  NRevReverb.LongSilenceAfterABurstHasNoNanInfinityOrDenormal
  OverlayPictureTest.DeclaredSizesAndFramesOverTheCapsAreNeverDecoded
  QVAudioDetection.BlockSizeGivesOneValuePerHundredFrames
  QVAudioDetection.ConstantBlocksGiveTheirDownmix
  QVAudioDetection.GainAndKeyAreTakenOncePerStart
  QVAudioDetection.KeyWindowZeroSwitchesKeyAnalysisOff
  QVAudioDetection.OversizedBlockIsIgnored
  QVAudioDetection.RemoveBeatOffsetsTakesTheLargerOffsetFirst
  QVAudioDetection.SilentTrackGivesReferenceGainNoKeyAndDefaultTempo
  ReplayGainAnalyzer.AgreesWithFfmpeg
  ReplayGainAnalyzer.MonoAndStereoBlocksMixed
  SoundSource.LongSongKeepsABoundedWindowPlayingAndPaused
  TempoEstimation.ClickTrackGivesTempoAndMarksEveryClick
  TempoEstimation.ClicksOverASustainedPad
  TempoEstimation.GapRestartsTracking
  TempoEstimation.HintRangesOnAClickTrack
  TempoEstimation.HintSelectsCandidateRange
  TempoEstimation.LowForcedTempiReadInsideTheOnsets
  TempoEstimation.ShortTracksGiveTheirTempo
  TempoEstimation.SteadyTempiToAHundredth
  TempoEstimation.UnderTenWholeSecondsGivesNoTempo
  TrackAnalyzerTest.AnalysesAWholeFileAndKeepsTheDeckFieldsOfItsRecord
  TrackAnalyzerTest.FiveMinutesListenToTheMiddleForTheKey
  TrackAnalyzerTest.LengthLimits
  TrackAnalyzerTest.RaisedStopFlagEndsBeforeTheNextBlockAndStoresNothing
  TrackAnalyzerTest.UnwritableStripesStillStoreTheRecord
  VSTEditorWindowTest.PlacementAndPosition
  VSTEffectTest.HostCallbackAnswers
  VSTEffectTest.LoadingAndClosingSendTheSequenceAPluginExpects
  VSTEffectTest.ParametersMapToThousandths
  VSTEffectTest.ProcessingChoosesTheEntryPointTheVersionAndPointersAllow
  VSTEffectTest.UnusablePluginsLeaveTheEffectNotReady
  VSTEntryCheck.EntriesAreProbedBeforeLoadingUnlessUnchangedSinceTheirProbe
  VSTLoadGuardTest.AMarkARunLeftBehindLeavesThePluginOutUntilTheUserAsksForIt
  VSTLoadGuardTest.TheFirstProcessingIsMarkedBeforeItRuns
  VSTScan.EachPluginRunsAsTheHostRunsItAndARefusalSaysWhy
  VSTScan.ProbeAnswersAndTimeLimit
  VSTScan.ProbesEveryPluginFileInAChildAndListsTheUsableOnes
  VSTScan.SubfoldersAreScannedToABoundedDepthAndEachFolderOnce
  PROPERTIES LABELS starts-no-thread ENVIRONMENT HM_TEST_STARTS_NO_THREAD=1)
