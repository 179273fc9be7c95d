/*
 * Registers the two component types of the header with the engine.
 */
#include "services/inert_ads.h"

#include "platform/ui.h"

ENGINE_REGISTER(TempBanner);
ENGINE_REGISTER(NativeAdView);
