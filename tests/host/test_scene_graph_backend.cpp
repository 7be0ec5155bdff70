/*
 * Runs isSoftwareRasteriser once for each row of a table that pairs a renderer string with the
 * expected answer, mixing software renderers with hardware drivers whose strings share words with
 * them.
 */
#include "host/scene_graph_backend.h"

#include <QTest>

using quenvo::host::isSoftwareRasteriser;

class TestSceneGraphBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The renderer names the drivers give, as glGetString(GL_RENDERER) returns them.
    void softwareRasterisers_data() {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("Mesa llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("Mesa softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("old Mesa swrast") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("SwiftShader") << QByteArray("Google SwiftShader") << true;
        QTest::newRow("Windows without a driver") << QByteArray("GDI Generic") << true;
        QTest::newRow("WARP") << QByteArray("Microsoft Basic Render Driver") << true;
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        // This hardware string contains LLVM, as the llvmpipe one does, and the Intel row contains
        // Mesa, so neither word may decide the answer.
        QTest::newRow("AMD") << QByteArray("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)")
                             << false;
        QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2") << false;
        // Here the virtual adapter passes the work to real hardware, so being virtual does not
        // make it software.
        QTest::newRow("virgl: a host's graphics card") << QByteArray("virgl (Intel UHD)") << false;
        // An empty renderer string must count as not software.
        QTest::newRow("no OpenGL at all") << QByteArray() << false;
    }
    void softwareRasterisers() {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareRasteriser(renderer), software);
    }
};

QTEST_APPLESS_MAIN(TestSceneGraphBackend)
#include "test_scene_graph_backend.moc"
