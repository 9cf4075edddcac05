/*
 * Fallback for sources without a play range: the setters discard their argument, so the getters
 * still report start 0 and no end after a set call.
 */
#include "audio/deck/AudioSignalSource.h"

CAudioSignalSource::~CAudioSignalSource() = default;

void CAudioSignalSource::SetRangeStartSeconds(double) {}
void CAudioSignalSource::SetRangeEndSeconds(double) {}
void CAudioSignalSource::SetRangeStartFrame(int) {}
void CAudioSignalSource::SetRangeEndFrame(int) {}
double CAudioSignalSource::GetRangeStartSeconds() { return 0.0; }
double CAudioSignalSource::GetRangeEndSeconds() { return -1.0; }
int CAudioSignalSource::GetRangeStartFrame() { return 0; }
int CAudioSignalSource::GetRangeEndFrame() { return -1; }
