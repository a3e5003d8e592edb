/*
 * Builds the browser services as function-local statics on the first call, gathers them in one
 * Platform and installs its address; a later call installs the same objects again.
 */
#include "platform/web/WebPlatform.h"

#include "platform/Platform.h"
#include "platform/web/WebAudioOutput.h"
#include "platform/web/WebClipboard.h"
#include "platform/web/WebLocalFiles.h"
#include "platform/web/WebHostBridge.h"
#include "platform/web/WebHttp.h"
#include "platform/web/WebMediaRoom.h"
#include "platform/web/WebNetwork.h"
#include "platform/web/WebRandom.h"
#include "platform/web/WebStorage.h"
#include "platform/web/WebTimers.h"
#include "platform/web/WebWebSocket.h"

namespace tovik {

void installWebPlatform()
{
    // Live for the whole run: the page never unloads the module.
    static web::WebHttp http;
    static web::WebWebSocketFactory webSockets;
    static web::WebTimers timers;
    static web::WebStorage storage;
    static web::WebHostBridge hostBridge;
    static web::WebRandom random;
    static web::WebNetwork network;
    static web::WebMediaRooms mediaRooms;
    static web::WebAudioOutput audioOutput;
    static web::WebClipboard clipboard;
    static web::WebLocalFiles files;
    // Filled by position, so the order has to be the one Platform expects; it comes last because
    // it is built from the objects above.
    static Platform services { http, webSockets, timers, storage, hostBridge, random, network, mediaRooms, audioOutput, clipboard, files };
    installPlatform(&services);
}

}
