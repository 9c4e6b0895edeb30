#include "sharedstate.h"

std::string DroppedUrl;
std::atomic<bool> Downloading{false};
std::atomic<bool> StopPressed{false};
