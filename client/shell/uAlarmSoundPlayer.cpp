/*
 * Wraps one QSoundEffect behind the player interface, so a new sound replaces the one playing, and
 * load failures surface later through a signal.
 */
#include "client/shell/uAlarmSoundPlayer.h"

#include "KroShare/uKroLog.h"

#include <QSoundEffect>
#include <QUrl>

using namespace kroshare;

namespace {

class TQtAlarmSoundPlayer final : public IAlarmSoundPlayer {
public:
    TQtAlarmSoundPlayer()
    {
        // Loading is asynchronous, so a bad file shows up here and not in Play. The effect is a
        // member, so the connection ends with the player.
        QObject::connect(&FEffect, &QSoundEffect::statusChanged, [this] {
            if (FEffect.status() == QSoundEffect::Error)
                KroLog("[Dashboard]Alarm sound not played: " + FEffect.source().toLocalFile().toStdString(), kltError);
        });
    }

    void Play(const std::string &fileName, bool loop) override
    {
        FEffect.stop();
        FEffect.setSource(QUrl::fromLocalFile(QString::fromStdString(fileName)));
        // Set on every call, because the effect would otherwise keep an earlier Infinite.
        FEffect.setLoopCount(loop ? QSoundEffect::Infinite : 1);
        FEffect.play();
    }
    void Stop() override { FEffect.stop(); }

private:
    QSoundEffect FEffect;
};

} // namespace

std::unique_ptr<IAlarmSoundPlayer> CreateAlarmSoundPlayer()
{
    return std::make_unique<TQtAlarmSoundPlayer>();
}
