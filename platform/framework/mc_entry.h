// SPDX-License-Identifier: BSD-2-Clause
// OpenMAX IL entry points of libvela_mc_cmn and its worker thread (internal
// to the library).
#ifndef VELA_PLATFORM_FRAMEWORK_MC_ENTRY_H
#define VELA_PLATFORM_FRAMEWORK_MC_ENTRY_H

#include "mc_instance.h"

namespace vela_mc {

using vomx::OMX_BUFFERHEADERTYPE;
using vomx::OMX_ERRORTYPE;
using vomx::OMX_HANDLETYPE;
using vomx::OMX_INDEXTYPE;
using vomx::OMX_PTR;
using vomx::OMX_U32;
using vomx::OMX_U8;

// Commands and the worker (mc_commands.cpp).
OMX_ERRORTYPE SendCommand(OMX_HANDLETYPE handle, vomx::OMX_COMMANDTYPE command,
                          OMX_U32 param, OMX_PTR data);
void WorkerMain(Instance* in);

// Buffers (mc_ports.cpp).
OMX_ERRORTYPE UseBuffer(OMX_HANDLETYPE handle, OMX_BUFFERHEADERTYPE** header,
                        OMX_U32 port, OMX_PTR app_private, OMX_U32 size,
                        OMX_U8* buffer);
OMX_ERRORTYPE AllocateBuffer(OMX_HANDLETYPE handle,
                             OMX_BUFFERHEADERTYPE** header, OMX_U32 port,
                             OMX_PTR app_private, OMX_U32 size);
OMX_ERRORTYPE FreeBuffer(OMX_HANDLETYPE handle, OMX_U32 port,
                         OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE EmptyThisBuffer(OMX_HANDLETYPE handle,
                              OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE FillThisBuffer(OMX_HANDLETYPE handle,
                             OMX_BUFFERHEADERTYPE* header);
// Frees every header of every port (instance teardown).  Needs `mutex`.
void FreeAllBuffers(Instance* in);

// Parameters (mc_params.cpp).
OMX_ERRORTYPE GetParameter(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                           OMX_PTR structure);
OMX_ERRORTYPE SetParameter(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                           OMX_PTR structure);
OMX_ERRORTYPE GetConfig(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                        OMX_PTR structure);
OMX_ERRORTYPE SetConfig(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                        OMX_PTR structure);
OMX_ERRORTYPE GetExtensionIndex(OMX_HANDLETYPE handle, vomx::OMX_STRING name,
                                OMX_INDEXTYPE* index);

// Lock helpers for entry points: the instance of a handle that is not in
// the Invalid state.
inline bool Usable(const Instance* in) {
  return in != nullptr && in->state != vomx::OMX_StateInvalid;
}

}  // namespace vela_mc

#endif  // VELA_PLATFORM_FRAMEWORK_MC_ENTRY_H
