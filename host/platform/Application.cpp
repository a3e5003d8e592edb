#include "platform/Application.h"

#include "app/AppIdentity.h"
#include "app/WindowTitle.h"
#include "bridge/AppOrigin.h"
#include "bridge/ResourceCommands.h"
#include "platform/AppPage.h"
#include "platform/AppView.h"
#include "credentials/RefreshTokenBridge.h"
#include "desktop/DesktopCommands.h"
#include "desktop/SingleInstance.h"
#include "files/SaveFileCommand.h"
#include "notifications/NotificationCommands.h"
#include "platform/AssetServer.h"
#include "platform/BridgeObject.h"
#include "platform/DesktopIntegration.h"
#include "platform/LoopbackListener.h"
#include "platform/SaveDialog.h"
#include "platform/SceneRenderer.h"
#include "platform/TerminationSignals.h"
#include "platform/WindowBackground.h"
#include "platform/WindowCommands.h"
#include "update/BackgroundWork.h"
#include "update/ProgramImage.h"
#include "update/UpdateCommands.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <QPointer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace tovik::platform {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The script world of the web channel and its relay.
constexpr quint32 kBridgeWorld = QWebEngineScript::ApplicationWorld;

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing built-in resource " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Chromium reads its switches when the first profile is made: map the app host to our port, and
// give V8 two switches:
// - compile WebAssembly functions on their first call. This engine keeps no code cache for the
//   interface's module, so it is compiled on every start, while a screen calls only a small part
//   of it;
// - favour memory over speed. A messenger stays open all day and draws a little for each message;
//   left to its default, the collector lets what the page's document throws away (old layout and
//   style records) pile up by tens of megabytes over minutes of messages before it looks, where
//   this keeps the heap close to what is live.
// Switches already in the environment come last, so a --js-flags of the user's wins.
void setEngineSwitches(quint16 port)
{
    const QByteArray ours = "--host-resolver-rules=\"MAP " + QByteArray(app::kAppHost.data(), app::kAppHost.size()) +
        " 127.0.0.1:" + QByteArray::number(port) + "\" --js-flags=\"--wasm-lazy-compilation --optimize-for-size\"";
    const QByteArray existing = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", existing.isEmpty() ? ours : ours + " " + existing);
}

QWebEngineScript topLevelScript(const QString& name, const QString& source, quint32 world)
{
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("(function () {\n") + source + QStringLiteral("\n})();\n"));
    return script;
}

// The web channel's transport is installed in a world of the host's own, never in the page's: the
// engine installs it into whatever document holds the window, which need not be the app's. The
// relay there passes calls and answers to the page's window.tovikHost.
void addBridgeScripts(QWebEngineScriptCollection& scripts, const app::Configuration& configuration)
{
    auto relay = readResource(QStringLiteral(":/tovik/bridge-relay.js"));
    relay.replace(QStringLiteral("@APP_HOST@"), fromView(app::kAppHost));
    scripts.insert(topLevelScript(QStringLiteral("tovik-bridge-relay"),
        readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n") + relay, kBridgeWorld));
    auto bootstrap = readResource(QStringLiteral(":/tovik/bootstrap.js"));
    bootstrap.replace(QStringLiteral("@APP_HOST@"), fromView(app::kAppHost));
    bootstrap.replace(QStringLiteral("@CALL_KEY@"), QString::fromStdString(configuration.callKey.hex()));
    scripts.insert(topLevelScript(QStringLiteral("tovik-bridge"), bootstrap, QWebEngineScript::MainWorld));
}

// Voice needs the microphone; only pages of the app origin get it.
void answerPermissions(QWebEnginePage& page)
{
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
        [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
            const bool ours = bridge::isAppDocument(origin.toString(QUrl::FullyEncoded).toStdString());
            const bool granted = ours && feature == QWebEnginePage::MediaAudioCapture;
            page.setFeaturePermission(origin, feature,
                granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
        });
}

// The update commands' work runs on threads of its own, so the window stays responsive during a
// download; their answers and channel messages go back through the bridge object's thread. All of
// it has ended before the bridge object goes (see runWindow), so the object is there whenever a
// job reaches for it; what it posts and is not run by then is dropped with it.
update::UpdateRuntime updateRuntime(update::BackgroundWork& backgroundWork, BridgeObject& bridgeObject, bool& restartRequested)
{
    QPointer<BridgeObject> bridge(&bridgeObject);
    return update::UpdateRuntime{
        [&backgroundWork](std::function<void()> work) { backgroundWork.start(std::move(work)); },
        [bridge](std::function<void()> work) {
            if (bridge)
                QMetaObject::invokeMethod(bridge.data(), [work = std::move(work)] { work(); });
        },
        [bridge](std::uint32_t channel, std::uint32_t index, std::string payload) {
            if (bridge)
                bridge->postChannelMessage(channel, index, QString::fromStdString(payload));
        },
        [bridge](std::uint32_t channel, std::uint32_t endIndex) {
            if (bridge)
                bridge->postChannelEnd(channel, endIndex);
        },
        // The new process starts once this one has let go of its profile (see runApplication).
        [&restartRequested] {
            restartRequested = true;
            QApplication::exit(0);
        },
    };
}

files::SaveFileRuntime saveFileRuntime(update::BackgroundWork& backgroundWork, BridgeObject& bridgeObject, QWidget& window)
{
    QPointer<BridgeObject> bridge(&bridgeObject);
    QPointer<QWidget> parent(&window);
    return files::SaveFileRuntime {
        [parent](const std::string& suggested) { return chooseSaveLocation(parent.data(), suggested); },
        files::downloadTo,
        [&backgroundWork](std::function<void()> work) { backgroundWork.start(std::move(work)); },
        [bridge](std::function<void()> work) {
            if (bridge)
                QMetaObject::invokeMethod(bridge.data(), [work = std::move(work)] { work(); }, Qt::QueuedConnection);
        },
    };
}

// The window's whole life, with the application object and the web engine it owns: both are gone
// when this returns.
int runWindow(int argc, char** argv, const app::Configuration& configuration, const update::ProgramImage& programImage,
    bool& restartRequested)
{
    // Before the application object: see LoopbackListener.
    auto assetSocket = LoopbackListener::open();
    setEngineSwitches(assetSocket.port());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(fromView(app::kProductName));
    QApplication::setApplicationVersion(fromView(app::kVersion));
    QGuiApplication::setDesktopFileName(fromView(app::kAppIdentifier));

    // One copy per user: a later start hands its arguments to the running one and ends here.
    std::function<void(std::vector<std::string>)> laterStart;
    auto instance = desktop::SingleInstance::claim(std::string(app::kAppIdentifier) + ".instance", programImage.arguments,
        [&laterStart](std::vector<std::string> arguments) {
            QMetaObject::invokeMethod(qApp, [&laterStart, arguments = std::move(arguments)] {
                if (laterStart)
                    laterStart(arguments);
            });
        });
    switch (instance.runningCopy) {
    case desktop::SingleInstance::RunningCopy::TookArguments:
        return 0;
    case desktop::SingleInstance::RunningCopy::DidNotAnswer:
        throw std::runtime_error("another copy of the program is running but does not answer");
    case desktop::SingleInstance::RunningCopy::None:
        break;
    }

    TerminationSignals terminationSignals;
    chooseSceneRenderer();

    AssetServer assets(configuration.assets);
    assets.listenOn(assetSocket.release());

    const auto credentials = credentials::openSystemCredentialStore();
    bridge::ResourceTable resources;
    bridge::CommandDispatcher dispatcher(configuration.callKey);
    addExternalOpener(dispatcher);
    bridge::addResourceCommands(dispatcher, resources);
    credentials::addRefreshTokenCommands(dispatcher, *credentials);

    const auto folder = QString::fromStdString(configuration.profileFolder);
    auto profile = std::make_unique<QWebEngineProfile>(fromView(app::kAppIdentifier));
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + QStringLiteral("/cache"));
    addBridgeScripts(*profile->scripts(), configuration);

    update::BackgroundWork backgroundWork;
    int exitCode;
    {
        // Declared before the view so the page, which the view owns, goes first.
        QWebChannel channel;
        BridgeObject bridgeObject(dispatcher, resources, fromView(configuration.window.label));
        channel.registerObject(QStringLiteral("tovikBridge"), &bridgeObject);

        AppView view;
        auto* page = new AppPage(profile.get(), &view);
        view.setPage(page);
        // Declared after the view, so it goes before the page it paints.
        WindowBackground background(folder, *page);
        channel.registerObject(QStringLiteral("tovikWindow"), &background);
        page->setWebChannel(&channel, kBridgeWorld);
        bridgeObject.attach(page);
        answerPermissions(*page);
        addWindowCommands(dispatcher, view);
        files::addSaveFileCommand(dispatcher, TOVIK_SERVICE_ORIGIN, saveFileRuntime(backgroundWork, bridgeObject, view));
        update::addUpdateCommands(dispatcher, resources, update::compiledUpdateSettings(),
            update::InstallRequest{update::InstallMode::Passive, programImage.arguments},
            updateRuntime(backgroundWork, bridgeObject, restartRequested));

        // A click on a notification brings the window forward, from the taskbar too.
        notifications::NotificationCommands notificationCommands([&view] {
            if (view.isMinimized())
                view.showNormal();
            view.show();
            view.raise();
            view.activateWindow();
        });
        const auto notifier = notifications::openSystemToastNotifier(notificationCommands.events());
        notificationCommands.attach(*notifier);
        notificationCommands.add(dispatcher);
        // A document that goes takes its notifications along: their clicks could reach nobody.
        QObject::connect(page, &QWebEnginePage::loadStarted, &view, [&notificationCommands] { notificationCommands.pageGone(); });

        const auto& window = configuration.window;
        view.setWindowTitle(fromView(window.title));
        // The title counts the unread conversations, as the interface's document title does.
        QObject::connect(page, &QWebEnginePage::titleChanged, &view, [&view](const QString& title) {
            view.setWindowTitle(QString::fromStdString(app::windowTitleFor(title.toStdString())));
        });
        view.setWindowIcon(QIcon(QStringLiteral(":/tovik/logo.png")));
        view.resize(window.width, window.height);
        view.setMinimumSize(window.minWidth, window.minHeight);

        DesktopIntegration desktop(view, bridgeObject, std::filesystem::path(configuration.profileFolder) / "desktop-settings.json",
            programImage.path);
        desktop::addDesktopCommands(dispatcher, desktop, desktop.events());
        // The zoom the user chose last time, and each new one. Applied again when a document has
        // loaded: the engine keeps its zoom per site and may start a new one at its own.
        auto applyZoom = [&view, &desktop] { view.setZoomFactor(desktop.zoomPercent() / 100.0); };
        applyZoom();
        QObject::connect(&desktop, &DesktopIntegration::zoomChanged, &view, applyZoom);
        QObject::connect(page, &QWebEnginePage::loadFinished, &view, applyZoom);
        QObject::connect(page, &QWebEnginePage::loadStarted, &desktop, [&desktop] { desktop.events().documentGone(); });
        view.onClose = [&desktop] { desktop.windowClosing(); };
        terminationSignals.onSignal = [&desktop] { desktop.quit(); };
        laterStart = [&desktop](const std::vector<std::string>& arguments) { desktop.arrived(arguments); };

        // The clipboard answers only while the window is active; a window in the tray stays there.
        QObject::connect(page, &QWebEnginePage::loadFinished, &view, [&view] {
            if (view.isVisible())
                view.activateWindow();
        });
        page->loadApp();
        desktop.start(desktop::readLaunchRequest(programImage.arguments));
        exitCode = QApplication::exec();
        laterStart = nullptr;
        terminationSignals.onSignal = nullptr;
        view.onClose = nullptr;
        // A check or a download may still be on its way: it uses the network stack of the
        // application object and answers through the bridge object, both gone soon.
        backgroundWork.stop();
    }
    // Pages and views must be gone before their profile.
    profile.reset();
    return exitCode;
}

}

int runApplication(int argc, char** argv, const app::Configuration& configuration)
{
    // Read before anything can replace the executable: a restart after a package update starts
    // the newly installed file at this path.
    const auto programImage = update::currentProgramImage(argc, argv);
    bool restartRequested = false;
    const int exitCode = runWindow(argc, argv, configuration, programImage, restartRequested);
    // The new process starts only once this one's web engine has let go of the profile folder and
    // of everything it listened on.
    if (restartRequested) {
        if (!update::startProgram(programImage))
            std::fprintf(stderr, "tovik: could not start %s again\n", programImage.path.c_str());
        return 0;
    }
    return exitCode;
}

}
