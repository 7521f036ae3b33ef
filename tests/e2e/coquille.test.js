// The shell through the real interface: side bar, opening a module, the notice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer } from './outils.js';

let app;
before(async () => { app = await demarrer({}); });
after(async () => { await app?.fermer(); });

test('la barre latérale montre les espaces et les modules', async () => {
  const { page } = app;
  const nav = page.getByRole('navigation', { name: 'Modules ZAMBU KOLI' });
  await nav.waitFor();
  for (const espace of ['PILOTAGE', 'CRÉER', 'VENDRE', 'STOCKER', 'COMPTER', 'ÉQUIPE', 'ANALYSER', 'ADMINISTRATION']) {
    assert.equal(await nav.getByRole('heading', { name: espace, exact: true }).count(), 1, espace);
  }
  assert.equal(await nav.locator('[data-module]').count(), 29);
  assert.ok(await page.getByText('À configurer').isVisible());
  assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Tableau de bord');
});

test('un module s’ouvre avec son titre et l’écran de préparation', async () => {
  const { page } = app;
  await page.locator('[data-module="previsions"]').click();
  await page.getByRole('heading', { level: 1, name: 'Prévisions' }).waitFor();
  const attente = page.getByTestId('module-en-preparation');
  await attente.waitFor();
  assert.match(await attente.textContent(), /l'étape 7 du développement/);
  assert.equal(await page.getByText('ZAMBU KOLI · ANALYSER').count(), 1);
  // Back home through the home page's module panel.
  await page.locator('[data-module="dashboard"]').click();
  await page.getByTestId('panneau-modules').waitFor();
  assert.equal(await page.getByTestId('panneau-modules').locator('.carte-espace').count(), 8);
});

test('la notice apparaît puis s’en va', async () => {
  const { page } = app;
  await page.locator('[data-module="dashboard"]').click();
  await page.getByRole('button', { name: 'Configurer mon entreprise' }).click();
  const dialogue = page.getByRole('dialog', { name: 'Votre entreprise' });
  await dialogue.getByLabel("Nom de l'entreprise").fill('Atelier Zara');
  await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
  const notice = page.getByRole('status').filter({ hasText: '✓ Entreprise enregistrée' });
  await notice.waitFor();
  const debut = Date.now();
  await notice.waitFor({ state: 'detached', timeout: 8000 });
  // Shown for about 3.2 seconds, not cut short.
  assert.ok(Date.now() - debut > 2000, `notice partie après ${Date.now() - debut} ms`);
});
