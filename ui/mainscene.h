#ifndef MAINSCENE_H
#define MAINSCENE_H

class CModuleManager;
class QQmlApplicationEngine;
class QQmlEngine;

// Registers the six list-model types under "vod.zoqua.CModel" 1.0, and after them the
// manager's type for its enums, never made by QML (once per process).
void registerSceneTypes();

// What the main program's entry point does before its event loop: registers the list
// models, hands the scene the manager (context property "manager"), the installation's
// web pages ("links") and the value dialogs' rules ("stbValues"), and loads "qrc:/qml/main.qml". False when the scene has no root
// object.
bool loadMainScene(QQmlApplicationEngine& engine, CModuleManager* pManager);

// What the entry point does once its event loop has ended, before the scene's engine goes:
// the rows the views are still making in the idle time between frames (a busy machine
// gives them little) are made to their end, so that the engine never goes in the middle of
// a creation.
void finishMainScene(QQmlEngine& engine);

#endif
