#ifndef MAINSCENE_H
#define MAINSCENE_H

class CModuleManager;
class QQmlApplicationEngine;

// Registers the six list-model types under "vod.zoqua.CModel" 1.0 (once per process).
void registerListModelTypes();

// What the main program's entry point does before its event loop: registers the list
// models, hands the scene the manager (context property "manager") and the installation's
// web pages ("links"), and loads "qrc:/qml/main.qml". False when the scene has no root
// object.
bool loadMainScene(QQmlApplicationEngine& engine, CModuleManager* pManager);

#endif
