// SPDX-License-Identifier: BSD-2-Clause
// The bridge between an OpenMAX IL client built against the Khronos headers
// (LP64: OMX_U32 is unsigned long, 8 bytes) and a component of the native
// platform (OMX_U32 is 32 bits, pointers 64 bits, see vela_omx_native.h).
//
// The client holds a Khronos OMX_COMPONENTTYPE whose entry points translate
// every call to the component's native handle: parameter structures are
// narrowed and widened field by field, buffer headers are mirrored one to one
// (the client keeps its own header pointer and pAppPrivate), and the
// component's callbacks are widened back to the client.  Indices whose
// structures the bridge cannot translate are refused with
// OMX_ErrorUnsupportedIndex.
#ifndef VELA_PLATFORM_CORE_BRIDGE_H
#define VELA_PLATFORM_CORE_BRIDGE_H

#include <OMX_Component.h>
#include <OMX_Core.h>

namespace vela_core {

struct Bridge;

// Creates the bridge for a loaded component library: builds the native
// handle, runs the component's init function on it, installs the native
// callbacks and fills the client's handle.  `library` is the dlopen handle,
// owned by the bridge from then on (also on failure).
OMX_ERRORTYPE CreateBridge(void* library, OMX_PTR app_data,
                           const OMX_CALLBACKTYPE* callbacks,
                           OMX_HANDLETYPE* handle);

// Deinitialises the component (unless the client already called
// ComponentDeInit), frees every buffer mirror, closes the library and frees
// the bridge.  Unknown handles give OMX_ErrorBadParameter.
OMX_ERRORTYPE DestroyBridge(OMX_HANDLETYPE handle);

// Number of live handles (for OMX_Deinit's bookkeeping and tests).
unsigned LiveBridgeCount();

}  // namespace vela_core

#endif  // VELA_PLATFORM_CORE_BRIDGE_H
